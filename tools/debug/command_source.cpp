// Reading the debugger's commands from a descriptor: a command file, or the
// terminal without line editing.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "debug_messages.hpp"
#include "session.hpp"
#include "session_util.hpp"

namespace quorin::debugger {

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

CommandSource::Read DescriptorCommands::readLine(std::string_view prompt, std::string& line,
                                                 volatile int& interruptFlag) {
  writeTo(STDERR_FILENO, prompt);
  auto interrupted = [&] {
    interruptFlag = 0;
    buffer_.clear();
    scanned_ = 0;
    skipping_ = false;
    return Read::Interrupted;
  };
  for (;;) {
    const std::size_t nl = buffer_.find('\n', scanned_);
    if (nl != std::string::npos) {
      const bool tooLong = skipping_;
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      scanned_ = 0;
      skipping_ = false;
      if (tooLong) return Read::TooLong;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::Line;
    }
    scanned_ = buffer_.size();
    if (buffer_.size() > kCommandLineMost) {
      // The line is too long to be a command: drop what is held of it and
      // the rest up to its line feed.
      buffer_.clear();
      scanned_ = 0;
      skipping_ = true;
    }
    // A command file is read between checks of the interrupt too, so that
    // one that never ends (a device) can be interrupted.
    if (!awaitInput(fd_, interruptFlag)) return interrupted();
    char block[4096];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
      buffer_.append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (!interruptFlag) continue;
      return interrupted();
    }
    if (n < 0) return Read::Failed;
    if (skipping_) {
      buffer_.clear();
      skipping_ = false;
      return Read::TooLong;
    }
    if (buffer_.empty()) return Read::End;
    line = buffer_;
    buffer_.clear();
    scanned_ = 0;
    return Read::Line;
  }
}

}  // namespace quorin::debugger
