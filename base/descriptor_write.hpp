#pragma once
// Writing to a descriptor the way every stream of the system does: a write
// interrupted by a signal is repeated, a partial one continued, and a
// descriptor left non-blocking by whoever started the process waits for a
// slow reader, as a blocking one would ("not now" is no refusal). Only
// async-signal-safe calls, so the interrupt handler can use it. Reading
// waits for input in the same way (awaitReadable).
#include <cstddef>

namespace quorin {

// Waits until `fd` takes output again; false if even the wait is refused.
bool awaitWritable(int fd);

// Waits until `fd` has input or its end; false if even the wait is refused.
bool awaitReadable(int fd);

// One write of up to `size` bytes, retried on EINTR and after a wait on
// EAGAIN: the bytes taken, or -1 with errno set at a refusal.
long writeSome(int fd, const char* data, std::size_t size);

// Writes all `size` bytes; false at a refusal (the bytes before it are written).
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace quorin
