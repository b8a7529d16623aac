#pragma once
// Standard input: one 1024-byte buffer shared by ReadChar and ReadNum.
#include <cstdint>
#include <string>
#include <string_view>

#include "vm/value.hpp"

namespace quorin {

// The next byte of standard input; raises at the end of input.
std::uint8_t readCharIn();
// The next line of standard input without its line feed; raises at the end
// of input.
std::string readNumIn();

// The number a ReadNum line denotes, as an owned value: the Integer, or the
// remembered conversion failure, raised when the value is first needed.
Value numberOfLine(std::string_view line);

}  // namespace quorin
