#pragma once
// A reader of one input stream through one 1024-byte buffer, shared by the
// byte reads of ReadChar and the line reads of ReadNum, so that mixed reads
// see the input in order.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/stream.hpp"

namespace quorin {

// One read request to the operating system: at most `room` bytes into
// `into`; the count delivered, 0 at the end of input, or -1 with errno set.
using ReadRequest = ssize_t (*)(int fd, void* into, std::size_t room);

// Takes the pieces of a line as they are read.
class LineSink {
 public:
  virtual void take(std::string_view piece) = 0;

 protected:
  ~LineSink() = default;
};

class InputReader {
 public:
  explicit InputReader(StreamRecord record, ReadRequest request = defaultRequest);

  // The next byte, consumed. A block-mode stream refills its empty buffer
  // fully (until 1024 bytes or the end of input), a line-mode stream quickly
  // (after the first request that delivers bytes). Raises the end-of-input
  // failure for "hGetChar" when no byte is left.
  std::uint8_t readChar();

  // The next line without its line feed, consumed together with the line
  // feed; a last line without one is a line too. Always refills quickly.
  // Raises the end-of-input failure for "hGetLine" when the input is
  // already at its end.
  std::string readLine();
  // The same, handing the line to `sink` piece by piece as it is read
  // instead of gathering it: a line of any length costs no memory here.
  void readLineInto(LineSink& sink);

  const StreamRecord& record() const { return record_; }
  // Where later refills take their bytes from.
  void setRequest(ReadRequest request) { request_ = request; }
  // A request to the operating system, waiting on a non-blocking descriptor.
  static ssize_t defaultRequest(int fd, void* into, std::size_t room);

  // Drops the bytes read ahead: the stream's descriptor reads anew.
  void discardBuffered() { next_ = end_ = 0; }

  // The unread bytes of the buffer, for a reader that takes bytes straight
  // from it (compiled code), and the point up to which it took them.
  const unsigned char* unreadBegin() const { return buffer_ + next_; }
  const unsigned char* unreadEnd() const { return buffer_ + end_; }
  void consumeTo(const unsigned char* next) { next_ = static_cast<std::size_t>(next - buffer_); }

 private:
  enum class Refill { Quick, Full };
  // Refills the empty buffer; false when the end of input came before any
  // byte. A refused request raises its failure for `action`.
  bool refill(Refill how, std::string_view action);
  [[noreturn]] void endOfInput(std::string_view action) const;

  StreamRecord record_;
  ReadRequest request_;
  unsigned char buffer_[kStreamBufferSize];
  std::size_t next_ = 0;  // first unread byte
  std::size_t end_ = 0;   // one past the last buffered byte
};

}  // namespace quorin
