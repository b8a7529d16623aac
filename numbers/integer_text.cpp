#include "numbers/integer_text.hpp"

#include <cstring>

namespace quorin {

std::string integerText(mpz_srcptr z, int base) {
  // mpz_sizeinbase may count one digit too many; a sign and the end take two more.
  std::string text(mpz_sizeinbase(z, base) + 2, '\0');
  mpz_get_str(text.data(), base, z);
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace quorin
