#pragma once
// Small helpers that the session's files share: writing to a descriptor,
// reading a count, plural words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/value.hpp"

namespace quorin::debugger {

// Writes all of the debugger's `text` to `fd`, going on after an
// interrupted write, with every control character but line feed and tab
// shown escaped (what a user typed or a file held never reaches the screen
// raw). False when the write is refused, errno saying why.
bool writeTo(int fd, std::string_view text);
// `text` with its control characters (but line feed and tab) escaped: \r,
// \x1b and so on.
std::string escaped(std::string_view text);
// The words of a command line, split at blanks.
std::vector<std::string> wordsOf(const std::string& line);
// A decimal count or address, nothing else on the word.
std::optional<std::uint64_t> numberOf(const std::string& word);
// A heap cell's value; reading a cell never stored is what fails with
// "index too large".
std::string describeCell(Value v);
// Text in double quotes, with a backslash before a quote or backslash and
// control bytes escaped (\t, \n, \r, \xHH).
std::string quoted(std::string_view text);
// Waits until `fd` has input (or its end), or until an interrupt: false when
// one has arrived, before the wait began too (the interrupt is blocked while
// the flag is looked at and let through only inside the wait, so that a key
// pressed just before the wait is not left waiting for the next input).
bool awaitInput(int fd, volatile int& interruptFlag);
// Points standard output at /dev/null (true) while a run is made again to
// go back in time, the real one kept aside on a descriptor of its own, and
// back at it (false). A closed standard output stays closed: the run made
// again fails no sooner than the run did.
void silenceStandardOutput(bool silent);
std::string plural(std::size_t n, std::string_view one, std::string_view many);

}  // namespace quorin::debugger
