#include "base/framed.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/messages.hpp"

namespace quorin {

std::string framedFatal(const FatalError& error) {
  FatalError current = error;
  for (;;) {
    std::string text;
    try {
      text = renderFatal(current);
    } catch (const FatalError& during) {
      current = during;
      continue;
    }
    std::string framed(msg::kFailHeader);
    framed += text;
    framed += '\n';
    return framed;
  }
}

bool writeStandardError(std::string_view text) {
  const char* data = text.data();
  std::size_t size = text.size();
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

void writeFramedOutOfMemory() {
  if (writeStandardError(msg::kFailHeader) && writeStandardError(msg::kOutOfMemory)) writeStandardError("\n");
}

}  // namespace quorin
