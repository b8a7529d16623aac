/*
 * Frames fatal errors for standard error: framedFatal builds one string, while
 * writeFramedOutOfMemory sends constant pieces one by one, since joining them would allocate.
 */
#include "base/framed.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/descriptor_write.hpp"
#include "base/messages.hpp"

namespace quorin {

std::string framedFatal(const FatalError& error) {
  FatalError current = error;
  for (;;) {
    std::string text;
    try {
      text = renderFatal(current);
    } catch (const FatalError& during) {
      // The newer failure replaces the older, and rendering restarts with empty text.
      current = during;
      continue;
    }
    std::string framed(msg::kFailHeader);
    framed += text;
    framed += '\n';
    return framed;
  }
}

bool writeStandardError(std::string_view text) { return writeAll(STDERR_FILENO, text.data(), text.size()); }

void writeFramedOutOfMemory() {
  if (writeStandardError(msg::kFailHeader) && writeStandardError(msg::kOutOfMemory)) writeStandardError("\n");
}

}  // namespace quorin
