#pragma once
// The frame of a fatal error on standard error, written by every program
// that runs the machine: the interpreter's one handler and quorin-debug.
#include <string>
#include <string_view>

#include "base/fatal.hpp"

namespace quorin {

// The whole framed text of a fatal error: a line feed, "Fail: ", the
// rendered error, a line feed. A failure while rendering is rendered in
// place of the first.
std::string framedFatal(const FatalError& error);

// Writes all of `text` to standard error; false at a refusal.
bool writeStandardError(std::string_view text);

// Writes the framed out-of-memory message to standard error without
// allocating: usable from inside an allocator.
void writeFramedOutOfMemory();

}  // namespace quorin
