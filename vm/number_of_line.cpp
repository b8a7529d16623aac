#include "vm/number_of_line.hpp"

#include <gmp.h>

#include "console/parse_num_line.hpp"

namespace quorin {

Value numberOfLine(std::string_view line) {
  mpz_t z;
  mpz_init(z);
  Value v = Value::small(0);
  switch (parseNumLine(line, z)) {
    case NumLineStatus::Ok: v = fromMpz(z); break;
    case NumLineStatus::NoParse: v = failureValue(Fault::NoParse); break;
    case NumLineStatus::TooLarge: v = failureValue(Fault::NumberTooLarge); break;
  }
  mpz_clear(z);
  return v;
}

}  // namespace quorin
