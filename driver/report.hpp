#pragma once
#include "driver/fatal.hpp"

namespace quorin {

// Reports a fatal error and ends the process with status 1: flushes
// standard output (ignoring a refusal), renders the text completely, then
// writes the framed message to standard error. A failure while rendering is
// reported in place of the first.
[[noreturn]] void reportFatal(const FatalError& error);

// Reports that memory ran out, with no allocation: usable from inside an
// allocator.
[[noreturn]] void reportOutOfMemory();

// A flat array could not grow: reports through the new-handler when one is
// installed (the interpreter's reports at once, without unwinding), and
// otherwise throws std::bad_alloc.
[[noreturn]] void allocationFailed();

// Runs `body` inside the handler: every FatalError (and exhausted memory)
// raised in it is reported. Returns when `body` returns.
void withFatalHandler(void (*body)(int, char**), int argc, char** argv);

}  // namespace quorin
