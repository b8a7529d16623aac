#include "console/input.hpp"

#include <unistd.h>

#include "console/input_reader.hpp"
#include "console/parse_num_line.hpp"
#include "driver/messages.hpp"

namespace quorin {
namespace {

// Standard input's record and buffer, created the first time an input
// instruction runs; the terminal test is made then, once.
InputReader& standardInput() {
  static InputReader reader(StreamRecord::open(STDIN_FILENO, msg::kStdinName, msg::kReadableType));
  return reader;
}

}  // namespace

std::uint8_t readCharIn() { return standardInput().readChar(); }

std::string readNumIn() { return standardInput().readLine(); }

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
