#pragma once
// Quoted byte strings as the assembler and the end-to-end cases write them:
// "..." with the escapes \n \t \r \0 \\ \" and \xHH; every other byte stands
// for itself.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::asmtext {

// The result of reading one quoted string from the front of a text.
struct Quoted {
  std::string bytes;     // the bytes it denotes
  std::size_t length;    // how many characters of the text it took, quotes included
};

// Reads a quoted string at the start of `text` (which must begin with a
// double quote). On a malformed string, returns nothing and sets `error` and
// `errorOffset` (an offset into `text`).
std::optional<Quoted> readQuoted(std::string_view text, std::string& error,
                                 std::size_t& errorOffset);

// The bytes as a quoted string that readQuoted gives back unchanged: printable
// ASCII as itself, the usual escapes, and \xHH for every other byte.
std::string quote(std::string_view bytes);

}  // namespace quorin::asmtext
