#include "driver/report.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "console/output.hpp"
#include "base/messages.hpp"

namespace quorin {
namespace {

// Writes all of `text` to standard error; stops at a refusal.
bool writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void reportFatal(const FatalError& error) {
  FatalError current = error;
  for (;;) {
    flushOutQuietly();
    std::string text;
    try {
      text = renderFatal(current);
    } catch (const FatalError& during) {
      current = during;
      continue;
    }
    std::string framed(msg::kFailHeader);
    framed += text;
    if (writeAll(framed.data(), framed.size())) writeAll("\n", 1);
    ::_exit(1);
  }
}

void reportOutOfMemory() {
  flushOutQuietly();
  if (writeAll(msg::kFailHeader.data(), msg::kFailHeader.size()) &&
      writeAll(msg::kOutOfMemory.data(), msg::kOutOfMemory.size())) {
    writeAll("\n", 1);
  }
  ::_exit(1);
}

void withFatalHandler(void (*body)(int, char**), int argc, char** argv) {
  try {
    body(argc, argv);
    // A normal end writes out whatever is still buffered.
    flushOut();
  } catch (const FatalError& e) {
    reportFatal(e);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
  }
}

}  // namespace quorin
