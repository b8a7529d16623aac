// The address-space bound's room, read from a made-up /proc and
// /sys/fs/cgroup: the memory available, and the tightest limit of the
// process's control groups (v1 and v2), less what the groups use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/allocation.hpp"

namespace quorin {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A directory standing for the file system's root, with the given files.
class FakeRoot {
 public:
  // Names in the list start with a slash, as on a real system, so a test reads like the paths it
  // stands for.
  explicit FakeRoot(const std::vector<std::pair<std::string, std::string>>& files) {
    // mkdtemp overwrites the six X's in place with a unique suffix, so the template has to be a
    // writable string, and path_ is copied from it only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorin-room-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
    for (const auto& [name, text] : files) {
      // Joined as strings on purpose: the path operator / would drop the root when given an
      // absolute name, and the file would land in the real /proc or /sys.
      const std::filesystem::path file = path_ + name;
      // An output stream creates no directories, so the parents come first; parents shared by
      // several files are no error.
      std::filesystem::create_directories(file.parent_path());
      // The stream is a temporary that closes at the end of the statement, so the text is on disk
      // before anything reads it.
      std::ofstream(file) << text;
    }
  }
  ~FakeRoot() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The totals and MemFree differ from MemAvailable and SwapFree, so a reader that picks the wrong
// line gets a sum other than kAvailable.
const std::pair<std::string, std::string> kMeminfo = {
    "/proc/meminfo", "MemTotal:       8000000 kB\nMemFree:         100000 kB\nMemAvailable:    3000000 kB\n"
                     "SwapTotal:       2000000 kB\nSwapFree:        1000000 kB\n"};
// The first field counts pages: 2560 of them are 10 MiB where a page is 4 KiB.
const std::pair<std::string, std::string> kStatm = {"/proc/self/statm", "2560 300 200 10 0 150 0\n"};
// This is 2^63 - 4096, which has to be read as no limit at all rather than as a huge one.
const std::pair<std::string, std::string> kNoLimitV1 = {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
                                                        "9223372036854771712\n"};

struct Room {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  // Empty means that nothing was found to bound the memory; it is distinct from 0, which means a
  // bound with no room left.
  std::optional<std::uint64_t> available;
  std::optional<std::uint64_t> cgroup;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in Room's namespace; failures
// then show the case's name.
void PrintTo(const Room& r, std::ostream* os) { *os << r.name; }

class MemoryRooms : public ::testing::TestWithParam<Room> {};

TEST_P(MemoryRooms, AreReadFromProcAndTheControlGroups) {
  const Room& want = GetParam();
  // Has to outlive the call below, since its destructor deletes the files.
  FakeRoot root(want.files);
  const MemoryRoom room = memoryRoom(root.path());
  EXPECT_EQ(room.available, want.available);
  EXPECT_EQ(room.cgroup, want.cgroup);
}

// The kB of meminfo are 1024 bytes: 4000000 * 1024 = 4096000000, past a 32-bit int, hence the
// 64-bit factor.
const std::uint64_t kAvailable = (3000000 + 1000000) * std::uint64_t{1024};

// Expected rooms are worked out by hand. V2GroupLimit: 256 MiB less (100 - 40) MiB in use is 196
// MiB. V1LeastRoom: /a/b and the root have no limit, so /a decides, 300 - 100 = 200 MiB.
// UseAboveTheLimitLeavesNoRoom: 1000 - 5000 would wrap in unsigned arithmetic, so 0 is expected.
// Case names become test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Systems, MemoryRooms,
    ::testing::Values(
        Room{"NothingToRead", {}, std::nullopt, std::nullopt},
        Room{"AvailableAndFreeSwap", {kMeminfo}, kAvailable, std::nullopt},
        Room{"AvailableWithoutSwapLine", {{"/proc/meminfo", "MemAvailable: 2048 kB\n"}}, 2048 * 1024, std::nullopt},
        // v2: the group's limit less its use, its inactive file pages given back.
        Room{"V2GroupLimit",
             {kMeminfo,
              {"/proc/self/cgroup", "0::/box/job\n"},
              {"/sys/fs/cgroup/box/job/memory.max", "268435456\n"},
              {"/sys/fs/cgroup/box/job/memory.current", "104857600\n"},
              {"/sys/fs/cgroup/box/job/memory.stat", "anon 62914560\nfile 41943040\ninactive_file 41943040\n"}},
             kAvailable, 196 * kMiB},
        // v2: no limit on the group, one on the group above it.
        Room{"V2LimitAbove",
             {kMeminfo,
              {"/proc/self/cgroup", "0::/box/job\n"},
              {"/sys/fs/cgroup/box/job/memory.max", "max\n"},
              {"/sys/fs/cgroup/box/memory.max", "536870912\n"},
              {"/sys/fs/cgroup/box/memory.current", "0\n"}},
             kAvailable, 512 * kMiB},
        // v2 in a cgroup namespace: "/" is the mount's own root.
        Room{"V2Namespace",
             {{"/proc/self/cgroup", "0::/\n"},
              {"/sys/fs/cgroup/memory.max", "1073741824\n"},
              {"/sys/fs/cgroup/memory.current", "73741824\n"}},
             std::nullopt, 1000000000},
        // v1: the least room of the group and those above; "no limit" is a
        // number near 2^63.
        Room{"V1LeastRoom",
             {kMeminfo,
              {"/proc/self/cgroup", "5:cpu,cpuacct:/a\n4:memory:/a/b\n0::/\n"},
              {"/sys/fs/cgroup/memory/a/b/memory.limit_in_bytes", "9223372036854771712\n"},
              {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "314572800\n"},
              {"/sys/fs/cgroup/memory/a/memory.usage_in_bytes", "104857600\n"},
              {"/sys/fs/cgroup/memory/a/memory.stat", "cache 0\ntotal_inactive_file 0\n"},
              kNoLimitV1},
             kAvailable, 200 * kMiB},
        Room{"V1SharedHierarchy",
             {{"/proc/self/cgroup", "7:cpu,memory:/x\n"},
              {"/sys/fs/cgroup/memory/x/memory.limit_in_bytes", "134217728\n"},
              {"/sys/fs/cgroup/memory/x/memory.usage_in_bytes", "0\n"}},
             std::nullopt, 128 * kMiB},
        // The group's path is not under the mount (a namespace): the mount's
        // root is the group.
        Room{"V1GroupNotUnderTheMount",
             {{"/proc/self/cgroup", "4:memory:/elsewhere/job\n"},
              {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "67108864\n"},
              {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "1048576\n"}},
             std::nullopt, 63 * kMiB},
        Room{"UseAboveTheLimitLeavesNoRoom",
             {{"/proc/self/cgroup", "0::/j\n"},
              {"/sys/fs/cgroup/j/memory.max", "1000\n"},
              {"/sys/fs/cgroup/j/memory.current", "5000\n"}},
             std::nullopt, 0},
        Room{"NoLimitAnywhere", {kMeminfo, {"/proc/self/cgroup", "4:memory:/\n0::/\n"}, kNoLimitV1}, kAvailable,
             std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AddressSpaceBound, IsWhatIsMappedAndTheLeastRoom) {
  FakeRoot root({kStatm});
  const std::uint64_t mapped = memoryRoom(root.path()).mapped;
  EXPECT_EQ(mapped, 2560 * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  const struct {
    std::optional<std::uint64_t> available, cgroup, least;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {4096 * kMiB, std::nullopt, 4096 * kMiB},
      {std::nullopt, 256 * kMiB, 256 * kMiB},
      {4096 * kMiB, 256 * kMiB, 256 * kMiB},
      {100 * kMiB, 256 * kMiB, 100 * kMiB},
  };
  for (const auto& c : cases) {
    MemoryRoom room;
    room.available = c.available;
    room.cgroup = c.cgroup;
    room.mapped = mapped;
    const std::optional<std::uint64_t> bound = addressSpaceBound(room);
    // Stops the test on a mismatch, so that least is read below only when it holds a value.
    ASSERT_EQ(bound.has_value(), c.least.has_value());
    if (bound) {
      // With 4 KiB pages, the fourth case gives 10 MiB mapped plus 256 MiB, the smaller room, plus
      // the margin.
      EXPECT_EQ(*bound, mapped + *c.least + kUntouchedMargin);
    }
  }
}

}  // namespace
}  // namespace quorin
