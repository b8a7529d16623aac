#pragma once
// Machine values as the debugger shows them, without computing anything: a
// pending computation is shown as pending, with what it waits on, and a
// remembered failure as the failure it would raise when needed.
#include <string>

#include "numbers/value.hpp"

namespace quorin::debugger {

std::string describe(Value v);

}  // namespace quorin::debugger
