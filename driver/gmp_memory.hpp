#pragma once
// GMP's allocation functions for the interpreter: GMP itself aborts the
// process when an allocation fails; these end the run in order instead,
// with the out-of-memory message and status 1.

namespace quorin {

// Installs the allocation functions. Call before any Integer is made.
void installGmpMemory();

}  // namespace quorin
