#pragma once
// Exhausted memory. A flat array that cannot grow calls allocationFailed():
// the program installs, as the new-handler, what ends the run in order (the
// interpreter's driver reports at once, without unwinding); with none
// installed, std::bad_alloc is thrown for the caller to report.

namespace quorin {

[[noreturn]] void allocationFailed();

// Bounds the address space by the machine's memory (RAM and swap) when no
// lower bound is set, so that an allocation the machine cannot meet fails
// (and is reported) instead of the operating system killing the process.
// Sanitizer builds reserve far more address space than they use and are
// left alone.
void boundAddressSpace();

}  // namespace quorin
