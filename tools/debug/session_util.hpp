#pragma once
// Small helpers that the session's files share: writing to a descriptor,
// reading a count, plural words, the edit distance behind "did you mean".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/value.hpp"

namespace quorin::debugger {

// Writes all of `text` to `fd`, going on after an interrupted write.
void writeTo(int fd, const std::string& text);
// The words of a command line, split at blanks.
std::vector<std::string> wordsOf(const std::string& line);
// A decimal count or address, nothing else on the word.
std::optional<std::uint64_t> numberOf(const std::string& word);
// The edit distance of two short names, for "did you mean".
std::size_t distance(std::string_view a, std::string_view b);
// A heap cell's value; reading a cell never stored is what fails with
// "index too large".
std::string describeCell(Value v);
// Text in double quotes, with a backslash before a quote or backslash and
// control bytes escaped (\t, \n, \r, \xHH).
std::string quoted(std::string_view text);
std::string plural(std::size_t n, std::string_view one, std::string_view many);

}  // namespace quorin::debugger
