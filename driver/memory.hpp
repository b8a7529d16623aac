#pragma once
// Exhausted memory ends the run in order, with the out-of-memory message and
// status 1, wherever it happens: in GMP (which would abort), in operator new
// (which would unwind through everything the run holds), in the flat arrays
// of the stacks and the heap, and before the operating system would kill the
// process for taking more memory than the machine has.

namespace quorin {

// Installs GMP's allocation functions and the new-handler, and bounds the
// address space by the memory available to the run (boundAddressSpace)
// when no lower bound is set. Call first, before any Integer is made.
void installMemoryReports();

}  // namespace quorin
