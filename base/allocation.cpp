#include "base/allocation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/sysinfo.h>
#endif

#include <cerrno>
#include <charconv>
#include <new>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QUORIN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORIN_SANITIZED 1
#endif

namespace quorin {

void allocationFailed() {
  // The handler is called once; if it returns, the throw below still keeps the noreturn promise.
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

namespace {

// A cgroup v1 group without a limit says a number near 2^63.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

// A small file of /proc or /sys, whole; "" when it cannot be read.
std::string slurp(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > (std::size_t{1} << 20)) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The decimal number at the start of `s` (after blanks); nothing if none.
std::optional<std::uint64_t> leadingNumber(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  return v;
}

// The number after "KEY" at the start of a line of `text` ("KEY: 12 kB",
// "key 12").
std::optional<std::uint64_t> field(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(at, nl - at);
    if (line.substr(0, key.size()) == key) return leadingNumber(line.substr(key.size()));
    at = nl + 1;
  }
  return std::nullopt;
}

// The room under the limits of `group` (a directory under `mount`) and of
// the groups above it up to `mount`.
std::optional<std::uint64_t> groupRoom(const std::string& mount, std::string group, bool v2) {
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::string dir = mount + group;
    const std::optional<std::uint64_t> limit = leadingNumber(slurp(dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes")));
    if (limit && *limit < kNoLimit) {
      const std::uint64_t used = leadingNumber(slurp(dir + (v2 ? "/memory.current" : "/memory.usage_in_bytes"))).value_or(0);
      const std::uint64_t cache = field(slurp(dir + "/memory.stat"), v2 ? "inactive_file " : "total_inactive_file ").value_or(0);
      const std::uint64_t charged = used > cache ? used - cache : 0;
      const std::uint64_t room = *limit > charged ? *limit - charged : 0;
      if (!least || room < *least) least = room;
    }
    if (group.empty()) return least;
    const std::size_t slash = group.rfind('/');
    group.resize(slash == std::string::npos ? 0 : slash);
  }
}

}  // namespace

MemoryRoom memoryRoom(const std::string& root) {
  MemoryRoom room;
  const std::string meminfo = slurp(root + "/proc/meminfo");
  if (const auto avail = field(meminfo, "MemAvailable:"))
    room.available = (*avail + field(meminfo, "SwapFree:").value_or(0)) * 1024;
  // Each line of /proc/self/cgroup: ID:CONTROLLERS:PATH; "0::PATH" is the
  // unified hierarchy (v2). A group not found under the mount (a cgroup
  // namespace shows its own root as "/") is the mount itself.
  const std::string groups = slurp(root + "/proc/self/cgroup");
  for (std::size_t at = 0; at < groups.size();) {
    std::size_t nl = groups.find('\n', at);
    if (nl == std::string::npos) nl = groups.size();
    const std::string_view line(groups.data() + at, nl - at);
    at = nl + 1;
    const std::size_t c1 = line.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
    std::string group(line.substr(c2 + 1));
    if (group == "/") group.clear();
    bool v2 = controllers.empty();
    bool memory = false;
    for (std::size_t c = 0; c <= controllers.size();) {
      std::size_t comma = controllers.find(',', c);
      if (comma == std::string_view::npos) comma = controllers.size();
      memory = memory || controllers.substr(c, comma - c) == "memory";
      c = comma + 1;
    }
    if (!v2 && !memory) continue;
    const std::string mount = root + (v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory");
    struct stat st {};
    if (!group.empty() && ::stat((mount + group).c_str(), &st) != 0) group.clear();
    if (const auto r = groupRoom(mount, group, v2); r && (!room.cgroup || *r < *room.cgroup)) room.cgroup = r;
  }
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  room.mapped = leadingNumber(slurp(root + "/proc/self/statm")).value_or(0) * page;
  return room;
}

std::optional<std::uint64_t> addressSpaceBound(const MemoryRoom& room) {
  std::optional<std::uint64_t> least = room.available;
  if (room.cgroup && (!least || *room.cgroup < *least)) least = room.cgroup;
  if (!least) return std::nullopt;
  return room.mapped + *least + kUntouchedMargin;
}

// wasm32 has no address space to bound: its memory's maximum, set when the
// module is linked or chosen by whoever instantiates it, is the bound, and
// an allocation past it fails as one past RLIMIT_AS does.
void boundAddressSpace() {
#if !defined(QUORIN_SANITIZED) && !defined(__EMSCRIPTEN__)
  std::optional<std::uint64_t> bound = addressSpaceBound(memoryRoom());
  if (!bound) {
    // Without /proc: the machine's memory, as much as it has.
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return;
    bound = static_cast<std::uint64_t>(info.totalram + info.totalswap) * info.mem_unit;
  }
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || *bound == 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= *bound) return;
  limit.rlim_cur = static_cast<rlim_t>(*bound);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace quorin
