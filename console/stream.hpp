#pragma once
// The record of a standard stream: its name, direction, buffer mode and the
// description that its failures carry.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorin {

// Both standard streams buffer 1024 bytes, in either mode.
inline constexpr std::size_t kStreamBufferSize = 1024;

enum class BufferMode { Line, Block };

struct StreamRecord {
  int fd;
  std::string_view name;      // "<stdin>" or "<stdout>"
  std::string_view typeText;  // "readable" or "writable"
  BufferMode mode;

  // Decides the mode by asking, once, whether `fd` is a terminal.
  static StreamRecord open(int fd, std::string_view name, std::string_view typeText);

  // {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}
  std::string description() const;
};

}  // namespace quorin
