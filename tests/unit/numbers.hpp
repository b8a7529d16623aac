#pragma once
// Values from decimal text, for tests.
#include <gmp.h>

#include "numbers/value.hpp"

namespace quorin::testing_support {

// An owned value holding the Integer written in decimal.
inline Value num(const char* decimal) {
  mpz_t z;
  mpz_init_set_str(z, decimal, 10);
  Value v = fromMpz(z);
  mpz_clear(z);
  return v;
}

}  // namespace quorin::testing_support
