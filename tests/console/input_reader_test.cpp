// The input reader: refills of its one buffer, request by request, and mixed
// byte and line reads over real pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/input_reader.hpp"
#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin {
namespace {

// What description() must give for a block-buffered standard input; failures carry the same text
// as their handle. It is 63 characters long, which the pipe test checks as well.
constexpr std::string_view kBlockDescription =
    "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}";
constexpr std::string_view kLineDescription =
    "{loc=<stdin>,type=readable,binary=False,buffering=line}";

// One read of the input and what it must give.
struct Step {
  // Selects which of the other fields count: Char and Line use only `expect`, Fails uses only the
  // three after it.
  enum Kind { Char, Line, Fails } kind;
  std::string expect;           // Char: the one byte; Line: the line
  std::string_view action = {};  // Fails: the failing operation
  IOClass ioClass = IOClass::EndOfFile;
  // Zero means that the failure is the end of input, for which an empty reason is expected.
  int err = 0;                  // Fails with a refused request: its error number
};

// Built by count, so that a zero byte still gives a string of length one.
Step ch(char c) { return {Step::Char, std::string(1, c)}; }
Step line(std::string text) { return {Step::Line, std::move(text)}; }
// Leaves the class at EndOfFile and the error number at 0, which checkFailure takes as a failure
// without a system reason.
Step endOfInput(std::string_view action) { return {Step::Fails, {}, action}; }
Step refused(std::string_view action, int err, IOClass cls) { return {Step::Fails, {}, action, cls, err}; }

// Compares every part of the failure that a step determines. The handle is compared with the
// description taken before the first step, so reading must not change it.
void checkFailure(const FatalError& e, const Step& s, std::string_view description) {
  EXPECT_EQ(e.kind(), FatalKind::IOError);
  EXPECT_EQ(e.ioClass(), s.ioClass);
  EXPECT_EQ(e.action(), s.action);
  EXPECT_EQ(e.handle(), std::string(description));
  EXPECT_EQ(e.reason(), s.err == 0 ? std::string() : std::string(std::strerror(s.err)));
  EXPECT_EQ(e.file(), std::string(msg::kStdinName));
}

// Performs the steps in order; every step must give exactly its result.
void runSteps(InputReader& reader, const std::vector<Step>& steps) {
  const std::string description = reader.record().description();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    try {
      if (s.kind == Step::Line) {
        EXPECT_EQ(reader.readLine(), s.expect);
      } else if (s.kind == Step::Char) {
        // The expected char goes through unsigned char because it may be negative where char is
        // signed: '\xff' has to compare as 255, not as -1.
        EXPECT_EQ(reader.readChar(), static_cast<unsigned char>(s.expect[0]));
      } else {
        // Alternate so that both operations' failures are met.
        if (s.action == msg::kActionGetLine) {
          (void)reader.readLine();
        } else {
          (void)reader.readChar();
        }
        // Reached only when the read returned instead of throwing. The failure is not fatal, so
        // the remaining steps still run.
        ADD_FAILURE() << "expected a failure of " << s.action;
      }
    } catch (const FatalError& e) {
      // A failure at a step that should have given data is reported with its full text rather than
      // ending the test.
      if (s.kind != Step::Fails) {
        ADD_FAILURE() << "unexpected failure: " << renderFatal(e);
      } else {
        checkFailure(e, s, description);
      }
    }
  }
}

// ---- Request by request, through a scripted source ---------------------

// What successive requests deliver: bytes, the end of input ("" ), or a
// refusal (an error number).
struct Delivery {
  std::string bytes;
  int err = 0;
};

// One run of scriptedRequest: `next` is the index of the delivery to hand out, and `rooms` grows
// by one entry per request, including those that are refused or interrupted.
struct Script {
  std::vector<Delivery> deliveries;
  std::size_t next = 0;
  std::vector<std::size_t> rooms;  // the room each request asked for
};
// The request function has no parameter for a context, so it finds its script here. A test sets
// this before it makes the reader and clears it once the script is done with.
Script* script = nullptr;

// Stands in for read(2) and keeps its conventions: a byte count, 0 at the end of input, or -1 with
// errno set. One call hands out one delivery.
ssize_t scriptedRequest(int, void* into, std::size_t room) {
  script->rooms.push_back(room);
  // An exhausted script is a test failure, but it also answers as the end of input, so that the
  // reader gets a valid result instead of an index past the deliveries.
  if (script->next == script->deliveries.size()) {
    ADD_FAILURE() << "a request beyond the script";
    return 0;
  }
  const Delivery& d = script->deliveries[script->next++];
  if (d.err != 0) {
    errno = d.err;
    return -1;
  }
  // The minimum keeps the copy within the reader's buffer. The expectation after it reports a
  // delivery that was cut, since its remaining bytes would never be delivered.
  const std::size_t n = std::min(room, d.bytes.size());
  EXPECT_EQ(n, d.bytes.size()) << "the script delivers more than the room asked for";
  std::memcpy(into, d.bytes.data(), n);
  return static_cast<ssize_t>(n);
}

Delivery bytes(std::string b) { return {std::move(b), 0}; }
Delivery eof() { return {}; }
Delivery failing(int err) { return {{}, err}; }

// The descriptor 0 is nominal here, because scriptedRequest ignores its first argument.
StreamRecord recordIn(BufferMode mode) { return StreamRecord{0, msg::kStdinName, msg::kReadableType, mode}; }

// Pins down when the reader asks again and for how much. A byte read in block mode keeps asking
// until the buffer is full or the input ends: after "ab" and "cd" the room goes 1024, 1022, 1020.
// In line mode, and for a line read in either mode, one delivery ends the refill, so the next
// request has the whole 1024 again.
TEST(InputReaderRequests, RefillsQuicklyOrFullyAndAsksForTheRoomLeft) {
  struct Case {
    const char* name;
    BufferMode mode;
    std::vector<Delivery> deliveries;
    std::vector<Step> steps;
    // The exact sequence of requests. An interrupted one appears twice with the same room, as in
    // 1023, 1023.
    std::vector<std::size_t> rooms;
  };
  const std::string k1000(1000, 'k');
  const std::string k1024(1024, 'k');
  const Case cases[] = {
      {"block byte read fills until the end of input",
       BufferMode::Block, {bytes("ab"), bytes("cd"), eof()}, {ch('a'), ch('b'), ch('c'), ch('d')},
       {1024, 1022, 1020}},
      {"block byte read stops when the buffer is full",
       BufferMode::Block, {bytes(k1000), bytes(std::string(24, 'z')), bytes("q")}, {ch('k')},
       {1024, 24}},
      {"a line runs across refills, each of a whole buffer's room",
       BufferMode::Block, {bytes(k1024), bytes("q"), eof(), eof()},
       {line(k1024 + "q"), endOfInput(msg::kActionGetLine)}, {1024, 1024, 1024, 1024}},
      {"line-mode byte read stops after the first delivery",
       BufferMode::Line, {bytes("ab"), bytes("cd")}, {ch('a'), ch('b'), ch('c')}, {1024, 1024}},
      {"line read always refills quickly, in block mode too",
       BufferMode::Block, {bytes("ab"), bytes("c\nd"), bytes("e\n")}, {line("abc"), line("de")},
       {1024, 1024, 1024}},
      {"an interrupted request is repeated",
       BufferMode::Block, {failing(EINTR), bytes("q"), failing(EINTR), eof()}, {ch('q')},
       {1024, 1024, 1023, 1023}},
      {"the end of input after bytes keeps the bytes; the next refill asks again",
       BufferMode::Block, {bytes("a"), eof(), eof()}, {ch('a'), endOfInput(msg::kActionGetChar)},
       {1024, 1023, 1024}},
      {"empty input fails each operation at once",
       BufferMode::Line, {eof(), eof()},
       {endOfInput(msg::kActionGetChar), endOfInput(msg::kActionGetLine)}, {1024, 1024}},
      {"a refused request fails with the system's reason",
       BufferMode::Block, {failing(EIO)},
       {refused(msg::kActionGetChar, EIO, IOClass::HardwareFault)}, {1024}},
      {"bytes of a line consumed before a refusal stay consumed",
       BufferMode::Block, {bytes("12"), failing(EISDIR), bytes("34\n")},
       {refused(msg::kActionGetLine, EISDIR, IOClass::InappropriateType), line("34")},
       {1024, 1024, 1024}},
      {"a refusal in a full refill is raised there; its bytes are not used",
       BufferMode::Block, {bytes("ab"), failing(EIO)},
       {refused(msg::kActionGetChar, EIO, IOClass::HardwareFault)},
       {1024, 1022}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh script with its own copy of the deliveries, starting at the first.
    Script s{c.deliveries, 0, {}};
    script = &s;
    InputReader reader(recordIn(c.mode), scriptedRequest);
    runSteps(reader, c.steps);
    // Compares the number of requests as well as their sizes, so a request too few is caught here,
    // even when every step gave the right result.
    EXPECT_EQ(s.rooms, c.rooms);
    script = nullptr;
  }
}

// The same end of input is met in both modes, and runSteps checks the failure's handle against the
// record. The comparison with the literal text then ties that record to the wording expected for
// the mode.
TEST(InputReaderRequests, FailuresCarryTheDescriptionOfTheMode) {
  for (const auto& [mode, description] :
       {std::pair{BufferMode::Block, kBlockDescription}, std::pair{BufferMode::Line, kLineDescription}}) {
    Script s{{eof()}, 0, {}};
    script = &s;
    InputReader reader(recordIn(mode), scriptedRequest);
    runSteps(reader, {endOfInput(msg::kActionGetChar)});
    EXPECT_EQ(reader.record().description(), description);
    script = nullptr;
  }
}

// ---- Over real pipes ----------------------------------------------------

// A reader over a pipe that already holds `input` and whose writer has
// closed it.
struct PipeInput {
  int fds[2] = {-1, -1};
  // Everything is written before anyone reads, so the input has to fit into the pipe's own buffer
  // or write would block forever. The longest input here is 3002 bytes.
  explicit PipeInput(const std::string& input) {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    std::size_t done = 0;
    // write may accept only part of the data, so the loop goes on from the first byte not yet
    // taken.
    while (done < input.size()) {
      const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0) throw std::runtime_error("write");
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  }
  // Closes only the read end; the constructor has already closed the other, which is what lets the
  // reader see the end of input.
  ~PipeInput() { ::close(fds[0]); }
};

TEST(InputReaderPipes, MixedReadsSeeTheInputInOrder) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<Step> steps;
  };
  // Longer than two buffers of 1024, so the line feed arrives only in a later refill and the line
  // has to be joined from several pieces.
  const std::string longLine(3000, 'x');
  std::vector<Step> eachByte;
  std::string many;
  // 2500 bytes fill the buffer twice and leave 452 for a last, partial refill. The repeating
  // alphabet makes a lost or repeated byte show up as a wrong letter.
  for (int i = 0; i < 2500; ++i) many += static_cast<char>('a' + i % 26);
  for (char c : many) eachByte.push_back(ch(c));
  eachByte.push_back(endOfInput(msg::kActionGetChar));
  const Case cases[] = {
      {"bytes then the end", "ab", {ch('a'), ch('b'), endOfInput(msg::kActionGetChar)}},
      {"a last line without line feed", "12\n34", {line("12"), line("34"), endOfInput(msg::kActionGetLine)}},
      {"the line consumes its line feed", "7\nx", {line("7"), ch('x'), endOfInput(msg::kActionGetChar)}},
      {"a byte read leaves the rest of the line", "ab\ncd",
       {ch('a'), line("b"), ch('c'), ch('d'), endOfInput(msg::kActionGetLine)}},
      {"empty input, byte", "", {endOfInput(msg::kActionGetChar)}},
      {"empty input, line", "", {endOfInput(msg::kActionGetLine)}},
      {"a single line feed is one empty line", "\n", {line(""), endOfInput(msg::kActionGetLine)}},
      {"empty lines in between", "a\n\nb", {line("a"), line(""), line("b"), endOfInput(msg::kActionGetLine)}},
      {"a carriage return stays in the line", "5\r\nz", {line("5\r"), ch('z')}},
      {"the line feed is the byte 10", "\n\n", {ch('\n'), line("")}},
      {"bytes 255 and 0", std::string("\xff\0", 2), {ch('\xff'), ch('\0'), endOfInput(msg::kActionGetChar)}},
      {"a line longer than the buffer", longLine + "\ny", {line(longLine), ch('y'), endOfInput(msg::kActionGetLine)}},
      {"more bytes than the buffer holds", many, eachByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeInput in(c.input);
    // Unlike the scripted tests, this lets open() choose the buffering from the descriptor; for a
    // pipe it must choose block mode.
    InputReader reader(StreamRecord::open(in.fds[0], msg::kStdinName, msg::kReadableType));
    EXPECT_EQ(reader.record().mode, BufferMode::Block);
    EXPECT_EQ(reader.record().description(), kBlockDescription);
    EXPECT_EQ(reader.record().description().size(), 63u);
    runSteps(reader, c.steps);
  }
}

}  // namespace
}  // namespace quorin
