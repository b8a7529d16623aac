#include "base/descriptor_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace quorin {

#if defined(__EMSCRIPTEN__)
namespace {

// wasm32 has no poll of the process's own descriptors (emscripten's knows
// only its own streams): a pause of a millisecond, after which the caller
// tries again. It sleeps where the thread may block (a worker), and waits
// out the millisecond where it may not.
// clang-format off
EM_JS(void, pauseBriefly, (), {
  try {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
  } catch (e) {
    const end = Date.now() + 1;
    while (Date.now() < end) {}
  }
});
// clang-format on

}  // namespace

bool awaitWritable(int) {
  pauseBriefly();
  return true;
}

bool awaitReadable(int) {
  pauseBriefly();
  return true;
}
#else
namespace {

bool awaitEvent(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (::poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool awaitWritable(int fd) { return awaitEvent(fd, POLLOUT); }

bool awaitReadable(int fd) { return awaitEvent(fd, POLLIN); }
#endif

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
