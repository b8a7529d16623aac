/*
 * Translates between raw bytes and their quoted, escaped spelling, in both directions. The reader
 * makes one pass from just past the opening quote, gathering decoded bytes until it meets the
 * closing quote, and reports the offset of the first thing it cannot accept. The writer picks
 * spellings that the reader decodes to the same bytes. No state is kept between calls.
 */
#include "escapes.hpp"

#include "asm_messages.hpp"

namespace quorin::asmtext {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Quoted> readQuoted(std::string_view text, std::string& error,
                                 std::size_t& errorOffset) {
  std::string out;
  std::size_t i = 1;  // past the opening quote
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') return Quoted{std::move(out), i + 1};
    if (c == '\n') break;
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A backslash that ends the text has no escape letter to read, so it is reported as an
    // unterminated string.
    if (i + 1 >= text.size()) break;
    char e = text[i + 1];
    switch (e) {
      case 'n': out.push_back('\n'); i += 2; continue;
      case 't': out.push_back('\t'); i += 2; continue;
      case 'r': out.push_back('\r'); i += 2; continue;
      case '0': out.push_back('\0'); i += 2; continue;
      case '\\': out.push_back('\\'); i += 2; continue;
      case '"': out.push_back('"'); i += 2; continue;
      case 'x': {
        // Each index is checked before it is read, so a cut-off escape such as \x4 gives -1
        // instead of reading past the text. For \x41 the digits are 4 and 1, and 4 * 16 + 1 = 65.
        int hi = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        int lo = i + 3 < text.size() ? hexDigit(text[i + 3]) : -1;
        if (hi < 0 || lo < 0) {
          error = std::string(msg::kHexEscape);
          errorOffset = i;
          return std::nullopt;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 4;
        continue;
      }
      default:
        error = std::string(msg::kUnknownEscape) + e;
        errorOffset = i;
        return std::nullopt;
    }
  }
  error = std::string(msg::kUnterminatedString);
  // Offset 0 blames the opening quote, not the place where the text ran out.
  errorOffset = 0;
  return std::nullopt;
}

std::string quote(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : bytes) {
    // Without the unsigned type, a byte from 0x80 up could be negative where char is signed, and c
    // >> 4 would index before kHex.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out.push_back(ch);
        } else {
          // Exactly two digits are written, so a digit that follows stays separate: byte 1 and
          // then '2' gives \x012, read back as the same two bytes.
          out += "\\x";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace quorin::asmtext
