/*
 * Cuts a byte stream into messages by their Content-Length headers, and builds such a header for
 * outgoing ones. feed() only gathers bytes; next() takes at most one frame from them, so it is to
 * be called until it returns nothing, since one read may bring several. The state between calls is
 * either inside a header, inside a body of known length, or dropping the rest of an oversized
 * body.
 */
#include "framing.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorin::lsp {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The Content-Length of a header block, or nothing when it has none or a
// bad one.
std::optional<std::size_t> contentLength(std::string_view header) {
  std::optional<std::size_t> length;
  while (!header.empty()) {
    const std::size_t eol = header.find('\n');
    std::string_view line = header.substr(0, eol);
    header = eol == std::string_view::npos ? std::string_view{} : header.substr(eol + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!sameName(trim(line.substr(0, colon)), "Content-Length")) continue;
    const std::string_view value = trim(line.substr(colon + 1));
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be digits that fit: an empty value, "12x", "-1" or an overflowing
    // number rejects the header.
    if (ec != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    // Reading goes on, so the last of several lengths counts.
    length = n;
  }
  return length;
}

}  // namespace

void FrameReader::feed(std::string_view bytes) {
  // While bytes are being skipped buffer_ is empty, so what remains after the drop starts the next
  // header.
  if (skipping_ != 0) {
    const std::size_t drop = std::min(skipping_, bytes.size());
    skipping_ -= drop;
    bytes.remove_prefix(drop);
  }
  buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
  if (skipping_ != 0) return std::nullopt;
  if (!inBody_) {
    // A header ends at an empty line: CR LF CR LF, or LF LF from a lax client.
    std::size_t end = buffer_.find("\r\n\r\n");
    std::size_t skip = 4;
    const std::size_t lax = buffer_.find("\n\n");
    // The earlier ending wins; otherwise a CR LF CR LF inside a body could be taken for the end of
    // a lax header.
    if (lax != std::string::npos && (end == std::string::npos || lax < end)) {
      end = lax;
      skip = 2;
    }
    if (end == std::string::npos) {
      if (buffer_.size() <= kMaxHeader) return std::nullopt;
      buffer_.clear();
      return Frame{Frame::Kind::BadHeader, {}};
    }
    const std::optional<std::size_t> length = contentLength(std::string_view(buffer_).substr(0, end));
    // Erased before the length is judged, so a bad header is reported once.
    buffer_.erase(0, end + skip);
    if (!length) return Frame{Frame::Kind::BadHeader, {}};
    if (*length > kMaxBody) {
      const std::size_t drop = std::min(*length, buffer_.size());
      buffer_.erase(0, drop);
      // With a length of 70000000 and 1000 body bytes buffered, 69999000 are left for feed() to
      // drop.
      skipping_ = *length - drop;
      return Frame{Frame::Kind::TooLarge, {}};
    }
    wanted_ = *length;
    inBody_ = true;
  }
  // inBody_ stays set while waiting, so the next call resumes here. A length of 0 passes at once
  // and gives an empty body.
  if (buffer_.size() < wanted_) return std::nullopt;
  Frame f{Frame::Kind::Body, buffer_.substr(0, wanted_)};
  buffer_.erase(0, wanted_);
  inBody_ = false;
  wanted_ = 0;
  return f;
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}

}  // namespace quorin::lsp
