// Reading the debugger's commands from the terminal or a command file.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "session.hpp"

namespace quorin::debugger {

namespace {


// Waits until `fd` has input, or until an interrupt: false when one has
// arrived, before the wait began too (the interrupt is blocked while the flag
// is looked at and taken back only inside ppoll, so that a key pressed just
// as the prompt is written is not left waiting for the next input).
bool awaitInput(int fd, volatile int& interruptFlag) {
#ifdef __EMSCRIPTEN__
  // wasm32 has no signals and no ppoll: the read itself waits (in a page,
  // the command device blocks its worker until a command comes).
  (void)fd;
  return !interruptFlag;
#else
  sigset_t interrupt;
  sigset_t before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt, &before);
  bool input = true;
  for (;;) {
    if (interruptFlag) {
      input = false;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (::ppoll(&p, 1, nullptr, &before) >= 0 || errno != EINTR) break;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return input;
#endif
}

}  // namespace

CommandSource::Read CommandSource::readLine(std::string& line, volatile int& interruptFlag) {
  for (;;) {
    const std::size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::Line;
    }
    if (!awaitInput(fd_, interruptFlag)) {
      interruptFlag = 0;
      buffer_.clear();
      return Read::Interrupted;
    }
    char block[512];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
      buffer_.append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (!interruptFlag) continue;
      interruptFlag = 0;
      buffer_.clear();
      return Read::Interrupted;
    }
    if (buffer_.empty()) return Read::End;
    line = buffer_;
    buffer_.clear();
    return Read::Line;
  }
}

}  // namespace quorin::debugger
