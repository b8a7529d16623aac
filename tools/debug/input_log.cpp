/*
 * Stands between the program's input reader and the descriptor, recording what is read so that a
 * replay gets the same bytes. Refills are served from the recording first, then from the
 * descriptor unless the end was already met. `install` must run before the first refill, as the
 * request function works through the log it sets.
 */
#include "input_log.hpp"

#include <algorithm>
#include <cstring>

#include "console/input.hpp"
#include "console/input_reader.hpp"

namespace quorin::debugger {

namespace {
InputLog* gLog = nullptr;
}  // namespace

InputLog& InputLog::install() {
  static InputLog log;
  gLog = &log;
  setStandardInputRequest(&InputLog::request);
  return log;
}

ssize_t InputLog::request(int fd, void* into, std::size_t room) { return gLog->give(fd, into, room); }

ssize_t InputLog::give(int fd, void* into, std::size_t room) {
  if (delivered_ < bytes_.size() && whole()) {
    const std::size_t n = std::min(room, bytes_.size() - delivered_);
    std::memcpy(into, bytes_.data() + delivered_, n);
    delivered_ += n;
    return static_cast<ssize_t>(n);
  }
  // The end is remembered, so a replay meets it at the same place without asking the descriptor
  // again.
  if (ended_) return 0;
  const ssize_t n = InputReader::defaultRequest(fd, into, room);
  if (n > 0) {
    // Past its bound the recording stops: the run goes on, but cannot be
    // made again.
    if (whole() && bytes_.size() + static_cast<std::size_t>(n) <= kMostRecorded) {
      bytes_.append(static_cast<const char*>(into), static_cast<std::size_t>(n));
    } else {
      overflowed_ = true;
    }
    delivered_ += static_cast<std::size_t>(n);
  } else if (n == 0) {
    ended_ = true;
  }
  return n;
}

void InputLog::startFresh() {
  bytes_.clear();
  overflowed_ = false;
  countedTo_ = countedLines_ = 0;
  ended_ = false;
  delivered_ = 0;
  discardInputBuffer();
}

void InputLog::startReplay() {
  delivered_ = 0;
  // Bytes the earlier run had buffered but not used would otherwise be read ahead of the
  // recording.
  discardInputBuffer();
}

// Bytes still waiting in the reader's window are not yet consumed: 100 delivered with 60 unread
// gives 40.
std::size_t InputLog::consumed() const {
  const InputWindow w = standardInputWindow();
  return delivered_ - static_cast<std::size_t>(w.end - w.next);
}

std::string InputLog::lineText(std::size_t from, std::size_t to) const {
  if (!whole()) return {};
  to = std::min(to, bytes_.size());
  if (from >= to) return {};
  std::string line = bytes_.substr(from, to - from);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// For the input `5`, line feed, `7`, offset 2 has one line feed before it, so the result is 2.
std::size_t InputLog::lineNumberAt(std::size_t offset) const {
  offset = std::min(offset, bytes_.size());
  // Reads go forward: count on from the last place asked about.
  if (offset < countedTo_) countedTo_ = countedLines_ = 0;
  const auto begin = bytes_.begin();
  countedLines_ += static_cast<std::size_t>(std::count(begin + static_cast<std::ptrdiff_t>(countedTo_),
                                                       begin + static_cast<std::ptrdiff_t>(offset), '\n'));
  countedTo_ = offset;
  return 1 + countedLines_;
}

}  // namespace quorin::debugger
