#pragma once
// The interrupt: the first interrupt signal ends the run at once, wherever it
// is, with "<program name>: interrupted" on standard error and status 252; a
// second one before that line is written ends it at once with status 252,
// writing nothing more.

namespace quorin {

inline constexpr int kInterruptStatus = 252;

// Prepares the interrupt line from `argv0` (the program name is the path's
// last component) and installs the handler. Call first thing in main.
void installInterruptHandler(const char* argv0);

}  // namespace quorin
