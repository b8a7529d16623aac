/*
 * Layers three loops: writeAll repeats writeSome until nothing is left, and writeSome calls
 * awaitWritable when the descriptor is full.
 */
#include "base/descriptor_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quorin {

bool awaitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    // An error or hang-up also ends the wait; the next write reports it.
    if (::poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

long writeSome(int fd, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // poll may overwrite errno, so the write's own error is kept.
      const int err = errno;
      if (awaitWritable(fd)) continue;
      errno = err;
    }
    return -1;
  }
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const long n = writeSome(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace quorin
