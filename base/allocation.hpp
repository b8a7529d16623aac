#pragma once
// Exhausted memory. A flat array that cannot grow calls allocationFailed():
// the program installs, as the new-handler, what ends the run in order (the
// interpreter's driver reports at once, without unwinding); with none
// installed, std::bad_alloc is thrown for the caller to report.
#include <cstdint>
#include <optional>
#include <string>

namespace quorin {

[[noreturn]] void allocationFailed();

// What the address-space bound is made of, as the system has it when a run
// starts. Each room is in bytes; nothing where the system does not say.
struct MemoryRoom {
  // The memory the kernel can give without swapping out what others use
  // (MemAvailable), and the free swap.
  std::optional<std::uint64_t> available;
  // The least room under a memory limit of the process's control groups
  // (cgroup v2 memory.max, v1 memory.limit_in_bytes, of its group and the
  // groups above it): the limit less what the group uses, its inactive
  // file pages (the cache it gives back first) not counted.
  std::optional<std::uint64_t> cgroup;
  // The address space the process has mapped already.
  std::uint64_t mapped = 0;
};

// Reads the room from /proc and /sys/fs/cgroup, under `root` (a test's
// directory standing for the file system's root; "" for the real one).
MemoryRoom memoryRoom(const std::string& root = {});

// Mapped, never touched: the run's own stack (8 MiB), the allocator's
// arenas, chunks of code memory.
inline constexpr std::uint64_t kUntouchedMargin = std::uint64_t{64} << 20;

// The bound for that room: what is mapped already, the least room, and a
// margin for what is mapped but never touched (the run's own stack, the
// allocator's arenas); nothing when no room is known.
std::optional<std::uint64_t> addressSpaceBound(const MemoryRoom& room);

// Bounds the address space by the memory really available to the process
// (addressSpaceBound of memoryRoom), when no lower bound is set: a
// program that outgrows the machine, or its container, then fails at an
// allocation and is reported, instead of the kernel's out-of-memory killer
// ending it (or another process). Sanitizer builds reserve far more address
// space than they use and are left alone.
void boundAddressSpace();

}  // namespace quorin
