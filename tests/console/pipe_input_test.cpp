// Standard input through a pipe whose writer stays open: ReadNum returns as
// soon as its line has arrived; ReadChar refills fully and waits for 1024
// bytes or the end of input. Also a refused read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "child.hpp"
#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin::testing {
namespace {

constexpr int kArrives = 10000;  // bound on waiting for what must come

// ReadChar into cell 0, then the byte's code.
constexpr std::string_view kReadCharThenShow =
    "Push 0\nReadChar\nPush 0\nRetrieve\nOutputNum\nEnd\n";

TEST(PipeInput, ReadNumReturnsWhileTheWriterStaysOpen) {
  ProgramFile program("Push 0\nReadNum\nPush 33\nOutputChar\nEnd\n");
  HeldPipe in;
  Child child = Child::withPipes(program.path(), in.read, {});
  in.send("x\n");
  child.readOut(1, kArrives);
  EXPECT_EQ(child.out(), "!");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
  ASSERT_GE(in.write, 0) << "the writer was open all along";
}

TEST(PipeInput, ReadCharWaitsUntilTheWriterCloses) {
  ProgramFile program(kReadCharThenShow);
  HeldPipe in;
  Child child = Child::withPipes(program.path(), in.read, {});
  in.send("x\n");
  // Taken, and waiting in the read for more: whatever ReadChar did with the
  // bytes is done.
  ASSERT_TRUE(in.awaitDrained(kArrives));
  EXPECT_TRUE(child.awaitSleeping(kArrives)) << "ReadChar returned before the pipe was closed";
  child.readOut(1, 0);
  EXPECT_EQ(child.out(), "") << "ReadChar returned before the pipe was closed";
  in.closeWriter();
  child.readToEnd(kArrives);
  EXPECT_EQ(child.out(), "120");
  EXPECT_EQ(child.err(), "");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

TEST(PipeInput, ReadCharWaitsUntilTheBufferIsFull) {
  ProgramFile program(kReadCharThenShow);
  HeldPipe in;
  Child child = Child::withPipes(program.path(), in.read, {});
  in.send("x" + std::string(1022, 'y'));
  ASSERT_TRUE(in.awaitDrained(kArrives));
  EXPECT_TRUE(child.awaitSleeping(kArrives)) << "ReadChar returned with 1023 bytes buffered";
  child.readOut(1, 0);
  EXPECT_EQ(child.out(), "") << "ReadChar returned with 1023 bytes buffered";
  in.send("z");  // the 1024th byte; the writer stays open
  child.readOut(3, kArrives);
  EXPECT_EQ(child.out(), "120");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

TEST(PipeInput, ARefusedReadFailsWithTheSystemsReason) {
  for (const InputInstruction& c : kInputInstructions) {
    SCOPED_TRACE(c.instruction);
    ProgramFile program("Push 33\nOutputChar\nPush 0\n" + std::string(c.instruction) + "\nEnd\n");
    // A directory opens for reading, but every read of it is refused.
    const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    Child child = Child::withPipes(program.path(), dir, {});
    ::close(dir);
    child.readToEnd(kArrives);
    EXPECT_EQ(child.out(), "!");
    EXPECT_EQ(child.err(), std::string(msg::kFailHeader) +
                               std::string(ioClassText(IOClass::InappropriateType)) + "\nAction: " +
                               std::string(c.action) +
                               "\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}"
                               "\nReason: " + std::strerror(EISDIR) + "\nFile: <stdin>\n\n");
    EXPECT_EQ(child.waitStatus(kArrives), 1);
  }
}

}  // namespace
}  // namespace quorin::testing
