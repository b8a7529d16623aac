#pragma once
// The base protocol of the language server: messages framed by a header of
// `Name: value` lines ending in CR LF, the last one empty, with the length
// of the body in bytes in `Content-Length`.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::lsp {

// The largest body the server takes in; a larger one is skipped unread
// (its bytes are counted off, not kept) and answered with an error.
inline constexpr std::size_t kMaxBody = 64u << 20;
// The longest header block: past it, without its empty line, the bytes are
// no header and are dropped.
inline constexpr std::size_t kMaxHeader = 8192;

// One thing found in the input: a body, or a frame that could not be read.
struct Frame {
  enum class Kind { Body, BadHeader, TooLarge } kind = Kind::Body;
  std::string body;
};

// Gathers the bytes read from the client and cuts them into frames. Holds at
// most one header block and one body of at most kMaxBody bytes.
class FrameReader {
 public:
  void feed(std::string_view bytes);
  // The next complete frame, or nothing until more bytes come.
  std::optional<Frame> next();
  // Whether bytes of an unfinished frame are waiting.
  bool midFrame() const { return !buffer_.empty() || skipping_ != 0; }

 private:
  std::string buffer_;
  std::size_t wanted_ = 0;     // the length of the body being read; 0: in a header
  bool inBody_ = false;
  std::size_t skipping_ = 0;   // bytes of a too large body still to drop
};

// A body framed for writing.
std::string frame(std::string_view body);

}  // namespace quorin::lsp
