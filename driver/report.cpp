/*
 * Ends a failed run: buffered output goes out first, then the message, and _exit skips static
 * destructors and atexit handlers.
 */
#include "driver/report.hpp"

#include <unistd.h>

#include <new>

#include "base/framed.hpp"
#include "console/output.hpp"

namespace quorin {

void reportFatal(const FatalError& error) {
  flushOutQuietly();
  writeStandardError(framedFatal(error));
  ::_exit(1);
}

void reportOutOfMemory() {
  flushOutQuietly();
  writeFramedOutOfMemory();
  ::_exit(1);
}

void withFatalHandler(void (*body)(int, char**), int argc, char** argv) {
  // The final flush is inside the try, so its refusal is reported too.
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
