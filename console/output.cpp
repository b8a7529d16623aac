#include "console/output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/descriptor_write.hpp"
#include "console/stream.hpp"
#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin {
namespace {

struct StdOut {
  StreamRecord record = StreamRecord::open(STDOUT_FILENO, msg::kStdoutName, "writable");
  unsigned char buffer[kStreamBufferSize];
  std::size_t read = 0;   // first byte not yet written
  std::size_t write = 0;  // one past the last buffered byte
  // The error number of a refusal that putCharNow met and handed on: the
  // next drain reports it instead of writing (0: none).
  int heldRefusal = 0;
};

// Whether the last byte written is other than a line feed; apart from the
// stream, so that asking creates no record.
bool gLineUnfinished = false;

// Created the first time standard output is used.
StdOut& out() {
  static StdOut stream;
  return stream;
}

// Writes the buffered bytes; returns 0 or the error number of a refusal.
// A descriptor left non-blocking by whoever started the process waits for
// a slow reader, as a write to a blocking one would: "not now" is no
// refusal.
int drain(StdOut& s) {
  if (s.heldRefusal != 0) [[unlikely]] {
    const int err = s.heldRefusal;
    s.heldRefusal = 0;
    return err;
  }
  while (s.read < s.write) {
    const long n = writeSome(s.record.fd, reinterpret_cast<const char*>(s.buffer + s.read), s.write - s.read);
    if (n < 0) return errno;
    s.read += static_cast<std::size_t>(n);
    if (n > 0) gLineUnfinished = s.buffer[s.read - 1] != '\n';
  }
  s.read = s.write = 0;
  return 0;
}

void flushFor(StdOut& s, std::string_view action) {
  if (const int err = drain(s)) {
    throw FatalError::ioFailure(err, action, s.record.description(), std::string(msg::kStdoutName));
  }
}

// Puts one byte in the buffer, flushing it when full (or at a line feed in
// line mode) as part of the operation named `action`.
inline void put(StdOut& s, unsigned char byte, std::string_view action, bool lineFlush) {
  s.buffer[s.write++] = byte;
  if (s.write == kStreamBufferSize || (lineFlush && byte == '\n' && s.record.mode == BufferMode::Line)) {
    flushFor(s, action);
  }
}

}  // namespace

void writeCharOut(std::uint32_t code) {
  put(out(), static_cast<unsigned char>(code & 0xFFu), msg::kActionPutChar, true);
}

void writeNumOut(std::string_view decimal) {
  StdOut& s = out();
  for (const char c : decimal) put(s, static_cast<unsigned char>(c), msg::kActionCommit, false);
}

void writeTextOut(std::string_view text) {
  StdOut& s = out();
  for (const char c : text) put(s, static_cast<unsigned char>(c), msg::kActionPutChar, true);
}

bool putCharNow(std::uint32_t code) noexcept {
  StdOut& s = out();
  if (s.write != 0 || s.heldRefusal != 0) [[unlikely]] return false;
  // What writeCharOut and flushOut do with an empty buffer: the byte is
  // buffered and written at once, in one write (in line mode too).
  s.buffer[0] = static_cast<unsigned char>(code & 0xFFu);
  s.write = 1;
  if (const int err = drain(s)) [[unlikely]] {
    // Nothing was written: the buffer is left empty and the refusal held,
    // so that writeCharOut and flushOut of the same byte meet it at the
    // flush where they would have met it themselves.
    s.read = s.write = 0;
    s.heldRefusal = err;
    return false;
  }
  return true;
}

void flushOut() { flushFor(out(), msg::kActionFlush); }

void flushOutQuietly() { (void)drain(out()); }

bool takeUnfinishedOutputLine() {
  const bool unfinished = gLineUnfinished;
  gLineUnfinished = false;
  return unfinished;
}

}  // namespace quorin
