/*
 * Small helpers for the debugger's text and descriptors: writing, splitting and reading words,
 * quoting, and turning standard output off and on. Text sent through writeTo has its control bytes
 * made visible first. silenceStandardOutput keeps its state in one variable of this file, so
 * repeating the same call changes nothing.
 */
#include "session_util.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>

#include "base/messages.hpp"
#include "debug_messages.hpp"
#include "numbers/value.hpp"
#include "values.hpp"

namespace quorin::debugger {

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole. The byte 0x1b is written as
    // \x1b: the high half gives 1, the low half 11, which is "b".
    if ((byte >= 0x20 && byte != 0x7f) || c == '\n' || c == '\t') {
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

bool writeTo(int fd, std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || byte == 0x7f) && c != '\n' && c != '\t';
  });
  // Must outlive the loop, since `text` becomes a view of it; plain text is written without a
  // copy.
  const std::string shown = plain ? std::string() : escaped(text);
  if (!plain) text = shown;
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::optional<std::uint64_t> numberOf(const std::string& word) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be a number: "12x" stops early, while "", "-1" and anything past 64 bits
  // give an error.
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

std::string describeCell(Value v) {
  // isSmall is asked first, as only a value that is not small has a cell to look into.
  if (!v.isSmall() && v.cell()->kind == CellKind::Failure &&
      static_cast<const FailureCell*>(v.cell())->fault == Fault::IndexTooLarge)
    return std::string(msg::kNotStoredShort);
  return describe(v);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b == 0x7f) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {
// The real standard output while it points at /dev/null, or -1.
int keptOutput = -1;
}  // namespace

void silenceStandardOutput(bool silent) {
  if (silent) {
    // A second call to silence must not replace the kept descriptor with one for /dev/null; a
    // closed standard output is left alone.
    if (keptOutput >= 0 || ::fcntl(STDOUT_FILENO, F_GETFD) < 0) return;
    int null;
    do {
      null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    } while (null < 0 && errno == EINTR);
    if (null < 0) return;
    // The copy is numbered 3 or higher, clear of the standard streams. Without a copy the output
    // could not be given back, so it is then not redirected.
    keptOutput = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (keptOutput >= 0) ::dup2(null, STDOUT_FILENO);
    ::close(null);
  } else if (keptOutput >= 0) {
    ::dup2(keptOutput, STDOUT_FILENO);
    ::close(keptOutput);
    keptOutput = -1;
  }
}

}  // namespace quorin::debugger
