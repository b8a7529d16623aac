/*
 * Picks a standard stream's buffer mode from its descriptor and builds the text by which failures
 * describe it.
 */
#include "console/stream.hpp"

#include <unistd.h>

namespace quorin {

StreamRecord StreamRecord::open(int fd, std::string_view name, std::string_view typeText) {
  // isatty also answers 0 on an error, so a closed descriptor gets block mode.
  return StreamRecord{fd, name, typeText, ::isatty(fd) ? BufferMode::Line : BufferMode::Block};
}

std::string StreamRecord::description() const {
  std::string text = "{loc=";
  text += name;
  text += ",type=";
  text += typeText;
  text += ",binary=False,buffering=";
  if (mode == BufferMode::Line) {
    text += "line";
  } else {
    text += "block (" + std::to_string(kStreamBufferSize) + ")";
  }
  text += '}';
  return text;
}

}  // namespace quorin
