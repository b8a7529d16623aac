#pragma once
// The text of a GMP integer in a base: its digits, most significant first,
// with no leading zeros ("0" for zero), and "-" before a negative one.
#include <gmp.h>

#include <string>

namespace quorin {

std::string integerText(mpz_srcptr z, int base = 10);

}  // namespace quorin
