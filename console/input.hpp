#pragma once
// Standard input: one 1024-byte buffer shared by ReadChar and ReadNum.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/parse_num_line.hpp"

namespace quorin {

// The next byte of standard input; raises at the end of input.
std::uint8_t readCharIn();
// The next line of standard input, without its line feed, checked as a
// number while it is read (the line itself is not kept); raises at the end
// of input.
NumLine readNumLineIn();

// Drops what standard input's buffer holds, for a second run of a program
// on an input given anew (quorin-debug's `run` with an input file).
void discardInputBuffer();

// Where standard input's refills take their bytes from from now on (a
// debugger that records the input and gives it again to a replayed run);
// `nullptr`: the standard input descriptor itself. A refill is rare (one
// per buffer), so this costs the run nothing.
void setStandardInputRequest(ssize_t (*request)(int fd, void* into, std::size_t room));

// The unread bytes of standard input's buffer, once an input instruction has
// created its record (before that, none): compiled code takes ReadChar's
// bytes from them while there are any, and then hands back how far it read.
struct InputWindow {
  const unsigned char* next;
  const unsigned char* end;
};
InputWindow standardInputWindow();
void consumeStandardInput(const unsigned char* next);

}  // namespace quorin
