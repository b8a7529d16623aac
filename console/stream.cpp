#include "console/stream.hpp"

#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace quorin {
namespace {

#if defined(__EMSCRIPTEN__)
// emscripten's isatty says yes for every standard stream. Under node the
// process's own descriptor is asked; elsewhere (a page) whoever runs the
// module says, through Module.isTerminal(fd), and a stream is no terminal
// by default.
// clang-format off
EM_JS(int, streamIsTerminal, (int fd), {
  if (typeof Module['isTerminal'] === 'function') return Module['isTerminal'](fd) ? 1 : 0;
  if (typeof process === 'object' && process.versions && process.versions.node) {
    try { return require('tty').isatty(fd) ? 1 : 0; } catch (e) { return 0; }
  }
  return 0;
});
// clang-format on
#else
int streamIsTerminal(int fd) { return ::isatty(fd); }
#endif

}  // namespace

StreamRecord StreamRecord::open(int fd, std::string_view name, std::string_view typeText) {
  return StreamRecord{fd, name, typeText, streamIsTerminal(fd) ? BufferMode::Line : BufferMode::Block};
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
