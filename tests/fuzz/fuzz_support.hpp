#pragma once
// What the whole-interpreter harnesses share: standard input fed from the
// fuzzer's bytes, the input left unread drained between runs, and a fatal
// error rendered as the handler would render it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fatal.hpp"
#include "console/input.hpp"

namespace quorin::fuzzing {

// Feeds `bytes` as standard input: a pipe with the writer already closed.
inline void setStandardInput(const std::uint8_t* bytes, std::size_t size) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fds[1], bytes + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  if (::dup2(fds[0], STDIN_FILENO) < 0) std::abort();
  ::close(fds[0]);
}

// Consumes what the run left unread, up to the end of input, so that the
// next input starts with an empty buffer.
inline void drainStandardInput() {
  for (;;) {
    try {
      (void)readCharIn();
    } catch (const FatalError&) {
      return;
    }
  }
}

// The text of a fatal error as the handler would build it, a failure while
// rendering taking the place of the first; a cycle of such failures traps.
inline std::string renderedCompletely(FatalError e) {
  for (int attempts = 0; attempts < 16; ++attempts) {
    try {
      return renderFatal(e);
    } catch (const FatalError& during) {
      e = during;
    }
  }
  __builtin_trap();
}

}  // namespace quorin::fuzzing
