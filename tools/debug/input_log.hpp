#pragma once
// The program's standard input as the debugger keeps it: every byte that a
// run read is recorded, so that a run made again to go back in time reads
// exactly the same bytes (and only then goes on to read more), and a
// ReadNum's line can be quoted with its number in the input.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorin::debugger {

class InputLog {
 public:
  // Routes standard input's refills through the log (one log per process).
  static InputLog& install();

  // A new run reading new input: what was recorded is forgotten.
  void startFresh();
  // A run made again: it reads the recorded bytes first, then goes on.
  void startReplay();

  // The bytes the program has taken from its input so far in this run.
  std::size_t consumed() const;
  // The input from `from` to `to`, without a final line feed, and the
  // number (from 1) of the line that `offset` is in.
  std::string lineText(std::size_t from, std::size_t to) const;
  std::size_t lineNumberAt(std::size_t offset) const;
  // The most bytes recorded; a run that reads more cannot be made again.
  static constexpr std::size_t kMostRecorded = std::size_t{64} << 20;
  // Whether the next refill of standard input reads its descriptor (and may
  // wait there) rather than recorded bytes or the end already met.
  bool readsTheDescriptorNext() const { return !(delivered_ < bytes_.size() && whole()) && !ended_; }
  // Every byte read so far is recorded.
  bool whole() const { return !overflowed_; }
  // The memory the recording takes.
  std::size_t recordedBytes() const { return bytes_.size(); }

 private:
  static ssize_t request(int fd, void* into, std::size_t room);
  ssize_t give(int fd, void* into, std::size_t room);

  std::string bytes_;         // every byte read, in order
  bool ended_ = false;        // the input's end was met after them
  bool overflowed_ = false;   // more was read than is kept
  std::size_t delivered_ = 0; // bytes handed to this run's reader
  mutable std::size_t countedTo_ = 0;     // line feeds counted up to here
  mutable std::size_t countedLines_ = 0;
};

}  // namespace quorin::debugger
