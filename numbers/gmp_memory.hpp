#pragma once
// GMP's memory. GMP cannot go on without the memory it asks for, and would
// abort; with these allocation functions a refused allocation calls the
// program's own report of exhausted memory instead, from inside GMP.

namespace quorin {

// Installs GMP's allocation functions; `outOfMemory` must end the process.
void routeGmpAllocationFailures(void (*outOfMemory)());

}  // namespace quorin
