#pragma once
#include "base/fatal.hpp"

namespace quorin {

// Reports a fatal error and ends the process with status 1: flushes
// standard output (ignoring a refusal), renders the text completely, then
// writes the framed message to standard error. A failure while rendering is
// reported in place of the first.
[[noreturn]] void reportFatal(const FatalError& error);

// Reports that memory ran out, with no allocation: usable from inside an
// allocator.
[[noreturn]] void reportOutOfMemory();

// Runs `body` inside the handler: every FatalError (and exhausted memory)
// raised in it is reported. Returns when `body` returns.
void withFatalHandler(void (*body)(int, char**), int argc, char** argv);

}  // namespace quorin
