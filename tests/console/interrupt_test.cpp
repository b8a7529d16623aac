// The interrupt signal ends a run that waits for input: the program's name,
// ": interrupted" on standard error, status 252, earlier output intact.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "child.hpp"
#include "driver/interrupt.hpp"
#include "base/messages.hpp"

namespace quorin::testing {
namespace {

constexpr int kArrives = 10000;
constexpr int kQuiet = 300;

// Writes "." and then waits in ReadChar; ends normally if a byte comes.
constexpr std::string_view kDotThenRead = "Push 46\nOutputChar\nPush 0\nReadChar\nEnd\n";

TEST(Interrupt, EndsAWaitingReadWithTheProgramsName) {
  struct Case {
    std::string argv0;
    std::string name;
  };
  const Case cases[] = {
      {"", "quorin"},  // started by the interpreter's full path
      {"renamed", "renamed"},
      {"/no/such/dir/other-name", "other-name"},
      {"rel/a.b", "a.b"},
  };
  ProgramFile program(kDotThenRead);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    HeldPipe in;
    Child child = Child::withPipes(program.path(), in.read, {c.argv0});
    child.readOut(1, kArrives);
    ASSERT_EQ(child.out(), ".");
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    child.readToEnd(kArrives);
    EXPECT_EQ(child.out(), ".");
    std::string line = c.name;
    line += msg::kInterrupted;
    EXPECT_EQ(child.err(), line);
    EXPECT_EQ(child.waitStatus(kArrives), kInterruptStatus);
  }
}

TEST(Interrupt, InheritedIgnoreIsKept) {
  ProgramFile program(kDotThenRead);
  HeldPipe in;
  StartOptions options;
  options.ignoreInterrupt = true;
  Child child = Child::withPipes(program.path(), in.read, options);
  child.readOut(1, kArrives);
  ASSERT_EQ(child.out(), ".");
  ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
  child.readOut(2, kQuiet);
  EXPECT_TRUE(child.running()) << "an ignored interrupt ended the run";
  in.send("z");
  in.closeWriter();
  child.readToEnd(kArrives);
  EXPECT_EQ(child.out(), ".");
  EXPECT_EQ(child.err(), "");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

}  // namespace
}  // namespace quorin::testing
