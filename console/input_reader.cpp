#include "console/input_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/descriptor_write.hpp"
#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin {

InputReader::InputReader(StreamRecord record, ReadRequest request)
    : record_(record), request_(request) {}

// A descriptor left non-blocking by whoever started the process still waits
// for input, as a request on a blocking one would.
ssize_t InputReader::defaultRequest(int fd, void* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd, into, room);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    const int err = errno;
    if (!awaitReadable(fd)) {
      errno = err;
      return -1;
    }
  }
}

bool InputReader::refill(Refill how, std::string_view action) {
  next_ = end_ = 0;
  while (end_ < kStreamBufferSize) {
    const ssize_t n = request_(record_.fd, buffer_ + end_, kStreamBufferSize - end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // The refill that meets a refusal raises it, and bytes that earlier
      // requests of a full refill delivered are not used: a refusal that
      // the system reports only once (a connection reset) must not turn
      // into the end of input at the next refill.
      end_ = 0;
      throw FatalError::ioFailure(err, action, record_.description(), std::string(record_.name));
    }
    if (n == 0) break;
    end_ += static_cast<std::size_t>(n);
    if (how == Refill::Quick) break;
  }
  return end_ > 0;
}

void InputReader::endOfInput(std::string_view action) const {
  throw FatalError::endOfFile(action, record_.description(), std::string(record_.name));
}

std::uint8_t InputReader::readChar() {
  if (next_ == end_) {
    const Refill how = record_.mode == BufferMode::Line ? Refill::Quick : Refill::Full;
    if (!refill(how, msg::kActionGetChar)) endOfInput(msg::kActionGetChar);
  }
  return buffer_[next_++];
}

std::string InputReader::readLine() {
  struct Gather final : LineSink {
    std::string line;
    void take(std::string_view piece) override { line.append(piece); }
  } gather;
  readLineInto(gather);
  return std::move(gather.line);
}

void InputReader::readLineInto(LineSink& sink) {
  bool any = false;  // whether the line has a byte
  for (;;) {
    const unsigned char* from = buffer_ + next_;
    const std::size_t unread = end_ - next_;
    if (const void* lf = std::memchr(from, '\n', unread)) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from);
      next_ += length + 1;
      sink.take(std::string_view(reinterpret_cast<const char*>(from), length));
      return;
    }
    if (unread > 0) {
      any = true;
      next_ = end_;
      sink.take(std::string_view(reinterpret_cast<const char*>(from), unread));
    }
    if (!refill(Refill::Quick, msg::kActionGetLine)) {
      if (!any) endOfInput(msg::kActionGetLine);
      return;
    }
  }
}

}  // namespace quorin
