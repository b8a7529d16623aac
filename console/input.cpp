/*
 * Sends byte reads, line reads and the direct window through one reader built on first use, so all
 * of them advance the same position in one buffer.
 */
#include "console/input.hpp"

#include <unistd.h>

#include "console/input_reader.hpp"
#include "base/messages.hpp"

namespace quorin {
namespace {

// Standard input's record and buffer, created the first time an input
// instruction runs; the terminal test is made then, once.
InputReader* gStandardInput = nullptr;
// Remembers a request set before the reader exists; standardInput() passes it on at construction,
// with null meaning defaultRequest.
ReadRequest gRequest = nullptr;

InputReader& standardInput() {
  static InputReader reader(StreamRecord::open(STDIN_FILENO, msg::kStdinName, msg::kReadableType),
                            gRequest ? gRequest : InputReader::defaultRequest);
  gStandardInput = &reader;
  return reader;
}

}  // namespace

std::uint8_t readCharIn() { return standardInput().readChar(); }

void discardInputBuffer() { standardInput().discardBuffered(); }

NumLine readNumLineIn() {
  struct Parse final : LineSink {
    NumLineParser parser;
    void take(std::string_view piece) override { parser.feed(piece); }
  } parse;
  // A line that crosses a refill reaches the parser in several pieces; end of input before any
  // byte throws, skipping finish().
  standardInput().readLineInto(parse);
  return parse.parser.finish();
}

void setStandardInputRequest(ReadRequest request) {
  gRequest = request;
  if (gStandardInput != nullptr) gStandardInput->setRequest(request ? request : InputReader::defaultRequest);
}

InputWindow standardInputWindow() {
  // Equal null pointers give an empty window without creating the reader.
  if (gStandardInput == nullptr) return InputWindow{nullptr, nullptr};
  return InputWindow{gStandardInput->unreadBegin(), gStandardInput->unreadEnd()};
}

void consumeStandardInput(const unsigned char* next) {
  if (gStandardInput != nullptr) gStandardInput->consumeTo(next);
}

}  // namespace quorin
