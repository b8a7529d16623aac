#pragma once
// The number that a ReadNum line denotes, as a machine value.
#include <string_view>

#include "numbers/value.hpp"

namespace quorin {

// An owned value: the Integer, or the remembered conversion failure, raised
// when the value is first needed.
Value numberOfLine(std::string_view line);

}  // namespace quorin
