// Exhausted resources and hostile files: every way in which a run can meet
// the limits of the machine it runs on ends in order, with one framed
// message on standard error, status 1, and the output written before it.
//
// The memory-limited cases run the interpreter under RLIMIT_AS; they skip
// themselves in an AddressSanitizer build, whose shadow memory alone is
// larger than any such limit.
#include <fcntl.h>
#include <gmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "child_run.hpp"
#include "base/messages.hpp"
#include "driver/interrupt.hpp"

namespace quorin::sturdy {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// A build with the compiling tier keeps its compiler's code and working
// memory resident once it has compiled something (measured: 0.8 MiB).
#if defined(QUORIN_TIER_ON)
constexpr long kTierResidentKb = 1024;
#else
constexpr long kTierResidentKb = 0;
#endif

#define SKIP_UNDER_ASAN()                                                                  \
  if (kAddressSanitizer) {                                                                 \
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the memory limit"; \
  }                                                                                        \
  static_assert(true)

std::string framed(std::string_view text) { return "\nFail: " + std::string(text) + "\n"; }
std::string framed(const FatalError& e) { return framed(renderFatal(e)); }

std::string outOfMemory() { return framed(msg::kOutOfMemory); }

// Assembles `text` into a file of `dir` and runs it.
RunResult runProgram(const TempDir& dir, std::string_view text, RunOptions options = {}) {
  const std::string path = dir.file("program.qr");
  writeFile(path, assembled(text));
  options.args = {path};
  return runInterpreter(options);
}

// An orderly end: no signal, no hang, no sanitizer report.
void expectOrderly(const RunResult& r) {
  EXPECT_FALSE(r.hung) << "the run did not end";
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << "; stderr: " << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Writes "ok" and then squares 2 `squarings` times (the result is 2 to the
// power 2^squarings); the last square is needed by `need`.
std::string squaringProgram(int squarings, std::string_view need) {
  std::string p = "Push 111\nOutputChar\nPush 107\nOutputChar\n";
  p += "Push 0\nPush " + std::to_string(squarings) + "\nStore\n";
  p += "Push 2\n";
  p += "Label again\nDup\nInfix Times\n";
  p += "Push 0\nPush 0\nRetrieve\nPush 1\nInfix Minus\nStore\n";
  p += "Push 0\nRetrieve\nIf Zero done\nJump again\n";
  p += "Label done\n";
  p += need;
  p += "\nEnd\n";
  return p;
}

// --- Exhausted memory -------------------------------------------------------

// A number far too large to hold, built from pending products and finally
// needed: GMP's allocation fails, and the run ends with our own message
// instead of GMP's abort, whatever instruction needed the number.
struct Need {
  const char* name;
  const char* code;  // the instructions that need the number on top
};

void PrintTo(const Need& n, std::ostream* os) { *os << n.name; }

class AstronomicalProduct : public ::testing::TestWithParam<Need> {};

TEST_P(AstronomicalProduct, EndsOutOfMemoryWithOutputFirst) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 768 * kMiB;
  const RunResult r = runProgram(dir, squaringProgram(40, GetParam().code), o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ok");
  EXPECT_EQ(r.err, outOfMemory());
}

INSTANTIATE_TEST_SUITE_P(Needs, AstronomicalProduct,
                         ::testing::Values(Need{"OutputNum", "OutputNum"}, Need{"IfZero", "If Zero done"},
                                           Need{"IfNegative", "If Negative done"},
                                           Need{"Modulo", "Push 7\nInfix Modulo\nOutputNum"},
                                           Need{"StoreAddress", "Push 1\nStore"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same product never needed: nothing is computed, the run ends normally.
TEST(ExhaustedMemory, AstronomicalProductNeverNeededEndsNormally) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 256 * kMiB;
  const RunResult r = runProgram(dir, squaringProgram(40, "Discard"), o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ok");
  EXPECT_EQ(r.err, "");
}

// Programs that grow without end: under a small memory limit the growth
// fails and ends with the out-of-memory message; with room enough, the
// stacks' own limits stop them first.
struct Growth {
  const char* name;
  const char* program;
  std::size_t limitMiB;
  const char* out;
  std::string err;
};

void PrintTo(const Growth& g, std::ostream* os) { *os << g.name; }

class EndlessGrowth : public ::testing::TestWithParam<Growth> {};

TEST_P(EndlessGrowth, EndsInOrder) {
  SKIP_UNDER_ASAN();
  const Growth& g = GetParam();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = g.limitMiB * kMiB;
  const RunResult r = runProgram(dir, g.program, o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, g.out);
  EXPECT_EQ(r.err, g.err);
}

const char* const kEndlessPushes = "Push 104\nOutputChar\nLabel l\nPush 1\nJump l\n";
const char* const kEndlessCalls = "Push 104\nOutputChar\nLabel l\nCall l\n";

INSTANTIATE_TEST_SUITE_P(
    ExhaustedMemory, EndlessGrowth,
    ::testing::Values(
        Growth{"PushesUnderMemoryLimit", kEndlessPushes, 256, "h", outOfMemory()},
        Growth{"PushesWithRoomReachTheStackLimit", kEndlessPushes, 3072, "h",
               framed(std::string(msg::kValueStackFull) + "268435456 entries")},
        Growth{"RecursionUnderMemoryLimit", kEndlessCalls, 192, "h", outOfMemory()},
        Growth{"RecursionWithRoomReachesTheCallLimit", kEndlessCalls, 3072, "h",
               framed(std::string(msg::kCallStackFull) + "268435456")},
        // Both stacks grow: a boxed value pushed at every level.
        Growth{"RecursionPushingBigNumbers", "Label l\nPush 100000000000000000000000\nCall l\n", 256, "",
               outOfMemory()},
        // a = 2a + 1000000 from 0, stored each time: the heap keeps growing,
        // flat and then sparse.
        Growth{"HeapGrowingStepByStep",
               "Push 0\nLabel l\nDup\nPush 7\nStore\nPush 2\nInfix Times\nPush 1000000\nInfix Plus\nJump l\n",
               512, "", outOfMemory()}),
    [](const auto& p) { return std::string(p.param.name); });

// With no limit of its own, quorin bounds its address space by the memory
// available to it, a container's limit included: a program that outgrows a
// control group's limit gets the out-of-memory message rather than the
// kernel's out-of-memory killer. The group is a stand-in (a mount namespace
// with files of its own over /sys/fs/cgroup, which needs root): its 256 MiB
// limit would be the machine's, which the stacks' limits (2 GiB of values)
// never reach first.
TEST(ExhaustedMemory, PushesOutgrowingAControlGroupLimitEndInOrder) {
  SKIP_UNDER_ASAN();
  if (::geteuid() != 0) GTEST_SKIP() << "a stand-in control group needs root (a mount namespace)";
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/unshare (util-linux)";
  TempDir dir;
  const std::string program = dir.file("p.qr");
  writeFile(program, assembled(kEndlessPushes));
  testsupport::ChildSetup how;
  how.argv = {"/usr/bin/unshare", "-m", "sh", "-c",
              "mount -t tmpfs none /sys/fs/cgroup && mkdir /sys/fs/cgroup/memory &&"
              " echo 268435456 > /sys/fs/cgroup/memory.max &&"
              " echo 268435456 > /sys/fs/cgroup/memory/memory.limit_in_bytes && exec \"$0\" \"$1\"",
              interpreterPath(), program};
  how.keepBytes = std::size_t{1} << 20;
  testsupport::ChildProcess child(how);
  const bool ended = child.readToEnd(240 * 1000);
  const int status = child.waitStatus(ended ? 240 * 1000 : 0);
  if (child.out().empty() && (child.err().rfind("unshare:", 0) == 0 || child.err().rfind("mount:", 0) == 0))
    GTEST_SKIP() << "no mount namespace here: " << child.err();
  EXPECT_EQ(child.endingSignal(), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(child.out(), "h");
  EXPECT_EQ(child.err(), outOfMemory());
  EXPECT_LT(child.peakRssKb(), 384 * 1024);
}

#if defined(QUORIN_TIER_ON)
// Compiled code reads a store's old value only while the flat array may
// hold a boxed one: a heap that compiled stores fill takes one page fault
// per page, as a native array's first writes do, not two (a read that maps
// the zero page, then a write that copies it), and no store waits for its
// cell's cache line. A loop is compiled on 6016 cells, then stores at cell
// 512k, one a page of 80 MB. (The run loop still reads the old value.)
TEST(HeapFirstTouch, CompiledStoresFillingTheHeapTakeOneFaultAPage) {
  SKIP_UNDER_ASAN();  // the allocator's heap, cleared on growth
  TempDir dir;
  const std::string program = dir.file("fill.qr");
  writeFile(program, assembled("Push 1\nPush 1\nStore\nPush 2\nPush 6016\nStore\nPush 16\nCall fill\nDiscard\n"
                               "Push 1\nPush 512\nStore\nPush 2\nPush 10000000\nStore\nPush 8192\nCall fill\n"
                               "Discard\nEnd\n"
                               // [a] -> [end]: cells a, a + step, ... below end hold -1
                               "Label fill\nDup\nPush -1\nStore\nPush 1\nRetrieve\nInfix Plus\n"
                               "Dup\nPush 2\nRetrieve\nInfix Minus\nIf Negative fill\nReturn\n"));
  testsupport::ChildSetup how;
  how.argv = {interpreterPath(), program};
  testsupport::ChildProcess child(how);
  const bool ended = child.readToEnd(240 * 1000);
  EXPECT_EQ(child.waitStatus(ended ? 240 * 1000 : 0), 0) << child.err();
  constexpr long kPages = (10000000 - 8192) / 512;
  EXPECT_LT(child.minorFaults(), kPages + kPages / 4);
  EXPECT_GT(child.peakRssKb(), kPages * 4);  // every page was written
}
#endif

// --- Huge addresses and long computations -----------------------------------

// Stores at 2^62 and 10^30 allocate no gap: they work in a small memory limit
// and read back, the cells below them read 0, and just past the highest
// stored address there is no cell.
TEST(HugeAddresses, StoresFarOutWorkWithoutTheGap) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 128 * kMiB;
  const RunResult r = runProgram(dir,
                                 "Push 4611686018427387904\nPush 62\nStore\n"
                                 "Push 1000000000000000000000000000000\nPush 30\nStore\n"
                                 "Push 4611686018427387904\nRetrieve\nOutputNum\nPush 32\nOutputChar\n"
                                 "Push 1000000000000000000000000000000\nRetrieve\nOutputNum\nPush 32\nOutputChar\n"
                                 "Push 4611686018427387903\nRetrieve\nOutputNum\nPush 32\nOutputChar\n"
                                 "Push 999999999999999999999999999999\nRetrieve\nOutputNum\nPush 32\nOutputChar\n"
                                 "Push 1000000000000000000000000000001\nRetrieve\nOutputNum\nEnd\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "62 30 0 0 ");
  EXPECT_EQ(r.err, framed(FatalError::errorCall(msg::kIndexTooLarge)));
  EXPECT_LT(r.peakRssKb, 64 * 1024);
}

// Ten million pending additions on top of a pending product, needed at the
// end: carried out without deep recursion, each in place, with the exact
// answer. 2^(2^24) squared is left pending (its result is too large to
// compute at once); modulo 7 it is 4, so the chain's value is 4 + 10^7.
TEST(LongComputations, TenMillionPendingAdditionsGiveTheRightAnswer) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 2048 * kMiB;
  const RunResult r = runProgram(dir,
                                 // 2^(2^24), by squaring 2 24 times
                                 "Push 0\nPush 24\nStore\nPush 2\n"
                                 "Label sq\nDup\nInfix Times\n"
                                 "Push 0\nPush 0\nRetrieve\nPush 1\nInfix Minus\nStore\n"
                                 "Push 0\nRetrieve\nIf Zero squared\nJump sq\n"
                                 "Label squared\nDup\nInfix Times\nPush 7\nInfix Modulo\n"
                                 // ten million pending additions of 1
                                 "Push 0\nPush 10000000\nStore\n"
                                 "Label add\nPush 1\nInfix Plus\n"
                                 "Push 0\nPush 0\nRetrieve\nPush 1\nInfix Minus\nStore\n"
                                 "Push 0\nRetrieve\nIf Zero added\nJump add\n"
                                 "Label added\nOutputNum\nEnd\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10000004");
  EXPECT_EQ(r.err, "");
}

// A counter incremented ten million times and printed at the end: the right
// answer in constant memory.
TEST(LongComputations, TenMillionIncrementsInConstantMemory) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 256 * kMiB;
  const RunResult r = runProgram(dir,
                                 "Push 0\nPush 1\nPush 10000000\nStore\n"
                                 "Label l\nPush 1\nInfix Plus\n"
                                 "Push 1\nPush 1\nRetrieve\nPush 1\nInfix Minus\nStore\n"
                                 "Push 1\nRetrieve\nIf Zero done\nJump l\n"
                                 "Label done\nOutputNum\nEnd\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10000000");
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.peakRssKb, 64 * 1024);
}

// --- A small native stack ---------------------------------------------------

// GMP takes its scratch space from the native stack. The run has a stack of
// its own, so a small stack limit on the process (`ulimit -s`) changes
// nothing: the largest multiplications and decimal conversions still work.
struct StackCase {
  const char* name;
  std::string program;
  std::size_t stackKiB;
  std::string out;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

// Pushes 2 and squares it `squarings` times in a row, giving 2 to the power
// 2^squarings, then performs `then`.
std::string squaredInARow(int squarings, std::string_view then) {
  std::string p = "Push 2\n";
  for (int i = 0; i < squarings; ++i) p += "Dup\nInfix Times\n";
  p += then;
  p += "\nEnd\n";
  return p;
}

std::string decimalOfPowerOfTwo(unsigned long exponent) {
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 2, exponent);
  std::string text(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, z);
  text.resize(std::strlen(text.c_str()));
  mpz_clear(z);
  return text;
}

class SmallNativeStack : public ::testing::TestWithParam<StackCase> {};

TEST_P(SmallNativeStack, RunsAsOnTheUsualStack) {
  const StackCase& c = GetParam();
  TempDir dir;
  RunOptions o;
  o.stackLimit = c.stackKiB * 1024;
  const RunResult r = runProgram(dir, c.program, o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == c.out) << "standard output has " << r.out.size() << " bytes, not the "
                              << c.out.size() << " expected: " << r.out.substr(0, 80);
  EXPECT_EQ(r.err, "");
}

// 2^(2^24) modulo 7 is 2, as 2^24 is 1 modulo 3.
INSTANTIATE_TEST_SUITE_P(
    StackLimits, SmallNativeStack,
    ::testing::Values(StackCase{"SeventeenSquaringsPrintedAt64KiB", squaredInARow(17, "OutputNum"), 64,
                                decimalOfPowerOfTwo(1ul << 17)},
                      StackCase{"SeventeenSquaringsPrintedAt32KiB", squaredInARow(17, "OutputNum"), 32,
                                decimalOfPowerOfTwo(1ul << 17)},
                      StackCase{"TwentyFourSquaringsAt32KiB", squaredInARow(24, "Push 7\nInfix Modulo\nOutputNum"),
                                32, "2"},
                      StackCase{"TwentyFourSquaringsAt24KiB", squaredInARow(24, "Push 7\nInfix Modulo\nOutputNum"),
                                24, "2"}),
    [](const auto& p) { return std::string(p.param.name); });

// The run's own stack is switched to on the process's one thread: while a
// program waits for input, the process has a single thread.
TEST(RunStack, ARunKeepsOneThread) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's builds run the program on a thread of its own";
  }
  TempDir dir;
  testsupport::HeldPipe input;
  RunOptions o;
  o.stdinFd = input.read;
  std::string threads;
  o.whileRunning = [&](testsupport::ChildProcess& child) {
    child.readOut(1, 20000);
    std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Threads:", 0) == 0) threads = line;
    }
    input.send("x");
    input.closeWriter();
  };
  const RunResult r =
      runProgram(dir, "Push 63\nOutputChar\nPush 0\nReadChar\nPush 0\nRetrieve\nOutputChar\nEnd\n", o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "?x");
  EXPECT_EQ(threads, "Threads:\t1");
}

// --- Values never needed, and memories held ---------------------------------

// A pending 0: 2^(2^25) squared is far too much work to compute at once,
// and the square less itself is pending too; carried out, it takes about a
// second.
std::string pendingZero() {
  std::string p = "Push 2\n";
  for (int i = 0; i < 26; ++i) p += "Dup\nInfix Times\n";
  return p + "Dup\nInfix Minus\n";
}

// 600 ReadNum lines of 1e9999999 into cells 0..599, never needed.
std::string readManyLines() {
  std::string p;
  for (int i = 0; i < 600; ++i) p += "Push " + std::to_string(i) + "\nReadNum\n";
  return p + "End\n";
}

// 300 chains of 3 squared 23 times, never needed.
std::string squaringChains() {
  std::string chain = "Push 3\n";
  for (int i = 0; i < 23; ++i) chain += "Dup\nInfix Times\n";
  std::string p;
  for (int i = 0; i < 300; ++i) p += chain;
  return p + "End\n";
}

std::string readOneLine() { return "Push 0\nReadNum\nEnd\n"; }

// Cell i holds i for i < 2^18; then 1500 Retrieves at the pending addresses
// 0 + i, each followed by a store of -1 into its cell; their sum printed is
// that of 0..1499, the cells as they stood.
std::string heldOverAFullHeap() {
  std::string p =
      "Push 0\nLabel f\nDup\nDup\nStore\nPush 1\nInfix Plus\nDup\nPush 262144\nInfix Minus\n"
      "If Zero filled\nJump f\nLabel filled\nDiscard\n" +
      pendingZero();
  for (int i = 0; i < 1500; ++i) {
    const std::string k = std::to_string(i);
    p += "Dup\nPush " + k + "\nInfix Plus\nRetrieve\nSwap\nPush " + k + "\nPush -1\nStore\n";
  }
  p += "Discard\n";
  for (int i = 1; i < 1500; ++i) p += "Infix Plus\n";
  return p + "OutputNum\nEnd\n";
}

// x = memory[x] a million times from a pending 0 (cell 0 holds 0), the pass
// counter in cell 1 stored every pass; x needed at the end.
std::string chainOfRetrieves() {
  return "Push 0\nPush 0\nStore\nPush 1\nPush 1000000\nStore\n" + pendingZero() +
         "Label l\nRetrieve\nPush 1\nPush 1\nRetrieve\nPush 1\nInfix Minus\nStore\n"
         "Push 1\nRetrieve\nIf Zero done\nJump l\nLabel done\nOutputNum\nEnd\n";
}

// i stored at i * 2^14 for i < 8128 (a heap of 127 * 2^20 cells, most never
// touched), then five Retrieves held at pending addresses, each followed by
// a store into its cell; their sum printed is 0 + 1 + 2 + 3 + 4.
std::string heldOverASpreadHeap() {
  std::string p =
      "Push 0\nLabel f\nDup\nDup\nPush 16384\nInfix Times\nSwap\nStore\nPush 1\nInfix Plus\nDup\n"
      "Push 8128\nInfix Minus\nIf Zero filled\nJump f\nLabel filled\nDiscard\n" +
      pendingZero();
  for (int i = 0; i < 5; ++i) {
    const std::string a = std::to_string(i * 16384);
    p += "Dup\nPush " + a + "\nInfix Plus\nRetrieve\nSwap\nPush " + a + "\nPush -1\nStore\n";
  }
  return p + "Discard\nInfix Plus\nInfix Plus\nInfix Plus\nInfix Plus\nOutputNum\nEnd\n";
}

void noInput(const std::string& path) { writeFile(path, ""); }
void manyHugeExponents(const std::string& path) {
  std::string lines;
  for (int i = 0; i < 600; ++i) lines += "1e9999999\n";
  writeFile(path, lines);
}
void largestExponent(const std::string& path) { writeFile(path, "1e10000000\n"); }
void hundredMillionNines(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(kMiB, '9');
  std::size_t left = 100'000'000;
  while (left > 0) {
    const std::size_t n = std::min(left, block.size());
    ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
    left -= n;
  }
  ASSERT_EQ(::write(fd, "\n", 1), 1);
  ::close(fd);
}

// Programs whose values are mostly never needed, or that hold many
// memories: they end normally, in little memory, under an address limit.
struct Unneeded {
  const char* name;
  std::string (*program)();
  void (*input)(const std::string& path);
  std::size_t limitMiB;
  const char* out;
};

void PrintTo(const Unneeded& u, std::ostream* os) { *os << u.name; }

class NeverPaid : public ::testing::TestWithParam<Unneeded> {};

TEST_P(NeverPaid, EndsNormallyInLittleMemory) {
  SKIP_UNDER_ASAN();
  const Unneeded& u = GetParam();
  TempDir dir;
  RunOptions o;
  o.stdinPath = dir.file("input");
  u.input(o.stdinPath);
  if (::testing::Test::HasFatalFailure()) return;
  o.memoryLimit = u.limitMiB * kMiB;
  const RunResult r = runProgram(dir, u.program(), o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, u.out);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.peakRssKb, 64 * 1024 + kTierResidentKb) << "KiB resident at the peak";
}

INSTANTIATE_TEST_SUITE_P(
    Values, NeverPaid,
    ::testing::Values(Unneeded{"ManyHugeExponentLines", readManyLines, manyHugeExponents, 2048, ""},
                      Unneeded{"SquaringChains", squaringChains, noInput, 256, ""},
                      Unneeded{"LargestExponentLine", readOneLine, largestExponent, 16, ""},
                      Unneeded{"HundredMillionDigitLine", readOneLine, hundredMillionNines, 256, ""},
                      Unneeded{"RetrievesHeldOverAFullHeap", heldOverAFullHeap, noInput, 256, "1124250"},
                      Unneeded{"RetrievesHeldOverASpreadHeap", heldOverASpreadHeap, noInput, 1536, "10"}),
    [](const auto& p) { return std::string(p.param.name); });

// A million pending Retrieves in a chain, each holding the memory of its
// own step (the pass counter is stored between them): they cost what they
// are, not a heap each, and the chain is carried out at the end.
TEST(HeldMemories, AMillionChainedRetrievesEndNormally) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  RunOptions o;
  o.memoryLimit = 512 * kMiB;
  const RunResult r = runProgram(dir, chainOfRetrieves(), o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0");
  EXPECT_EQ(r.err, "");
}

// --- Hostile source files ---------------------------------------------------

TEST(HostileFiles, DirectoryIsInappropriateType) {
  TempDir dir;
  RunOptions o;
  o.args = {dir.path()};
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, framed("inappropriate type\nAction: openFile\nReason: is a directory\nFile: " + dir.path() + "\n"));
}

// A FIFO whose writer sends a program and closes: the program runs.
TEST(HostileFiles, FifoWithAWriterRunsTheProgram) {
  TempDir dir;
  const std::string fifo = dir.file("program.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string program = assembled("Push 72\nOutputChar\nPush 105\nOutputChar\nEnd\n");
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    // In pieces, with comment bytes, as a slow writer would send them.
    for (const char c : program) {
      const char piece[2] = {'#', c};
      if (::write(fd, piece, 2) != 2) break;
    }
    ::close(fd);
  });
  RunOptions o;
  o.args = {fifo};
  o.safetySeconds = 60;
  const RunResult r = runInterpreter(o);
  writer.join();
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Hi");
  EXPECT_EQ(r.err, "");
}

// /dev/null is an empty program: the first fetch runs past its end.
TEST(HostileFiles, DevNullIsAnEmptyProgram) {
  RunOptions o;
  o.args = {"/dev/null"};
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, framed(FatalError::errorCall(msg::kIndexTooLarge)));
}

// 100 MB of comment bytes before a program, and more between its tokens:
// read in constant memory.
TEST(HostileFiles, HundredMegabytesOfCommentInConstantMemory) {
  TempDir dir;
  const std::string path = dir.file("long.qr");
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(kMiB, 'x');
    for (int i = 0; i < 100; ++i) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    std::string tail;
    for (const char c : assembled("Push 111\nOutputChar\nPush 107\nOutputChar\nEnd\n")) {
      tail += std::string(1000, '\xff');
      tail += c;
    }
    ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  RunOptions o;
  o.args = {path};
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ok");
  EXPECT_EQ(r.err, "");
  if (!kAddressSanitizer) {
    EXPECT_LT(r.peakRssKb, 64 * 1024);
  }
}

// NUL bytes, high bytes and the other control characters around every
// token are comments.
TEST(HostileFiles, NulAndHighBytesAroundTokensAreComments) {
  TempDir dir;
  const std::string path = dir.file("bytes.qr");
  std::string noisy;
  const std::string junk("\0\x80\xff\xa0\r\x0b\x0c\x01", 8);
  for (const char c : assembled("Push 72\nOutputChar\nPush 105\nOutputChar\nEnd\n")) noisy += junk + c;
  noisy += junk;
  writeFile(path, noisy);
  RunOptions o;
  o.args = {path};
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Hi");
  EXPECT_EQ(r.err, "");
}

TEST(HostileFiles, ClosedStandardInputIsNotTheProgram) {
  // The source file must not take descriptor 0: ReadChar's read is refused,
  // whatever the program file holds after its instructions.
  TempDir dir;
  const std::string path = dir.file("reads.qr");
  writeFile(path, assembled("Push 0\nReadChar\nPush 0\nRetrieve\nOutputNum\nEnd\n") + std::string(70000, 'x'));
  RunOptions o;
  o.args = {path};
  o.stdinClosed = true;
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "\nFail: failed\nAction: hGetChar\nHandle: "
            "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
            "Reason: Bad file descriptor\nFile: <stdin>\n\n");
}

// With the open-file limit at 3 and standard input closed, the source opens
// as descriptor 0 and cannot be moved above the standard streams: no
// descriptor is left to spare, and the open fails as such.
TEST(HostileFiles, NoDescriptorToSpareForTheSource) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's start-up loops without end with descriptor 0 closed under this limit";
  }
  TempDir dir;
  const std::string path = dir.file("program.qr");
  writeFile(path, assembled("Push 33\nOutputChar\nEnd\n"));
  RunOptions o;
  o.args = {path};
  o.stdinClosed = true;
  o.openFileLimit = 3;
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, framed("resource exhausted\nAction: openFile\nReason: " + std::string(std::strerror(EMFILE)) +
                          "\nFile: " + path + "\n"));
}

TEST(HostileFiles, UnreadableSourceIsPermissionDenied) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads files whatever their mode";
  }
  TempDir dir;
  const std::string path = dir.file("secret.qr");
  writeFile(path, assembled("End\n"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  RunOptions o;
  o.args = {path};
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, framed("permission denied\nAction: openFile\nReason: " + std::string(std::strerror(EACCES)) +
                          "\nFile: " + path + "\n"));
}

// --- Standard output that cannot be written ---------------------------------

struct BadOutput {
  OutputTo to;
  const char* classText;
  int err;
};

void PrintTo(const BadOutput& b, std::ostream* os) { *os << b.classText; }

class RefusedOutput : public ::testing::TestWithParam<BadOutput> {};

std::string writeFailure(const BadOutput& b, std::string_view action) {
  return framed(std::string(b.classText) + "\nAction: " + std::string(action) + "\nHandle: " +
                stdoutDescription() + "\nReason: " + std::strerror(b.err) + "\nFile: <stdout>\n");
}

// The flush after an output instruction fails.
TEST_P(RefusedOutput, OutputInstructionFailsAtItsFlush) {
  TempDir dir;
  RunOptions o;
  o.out = GetParam().to;
  const RunResult r = runProgram(dir, "Push 72\nOutputChar\nEnd\n", o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, writeFailure(GetParam(), msg::kActionFlush));
}

// The same, where the first output instruction comes after 6000 passes of a
// loop, which by then runs as compiled code where the tier is built: the
// search for `l` decodes the whole loop first, so that its compiled code
// holds the OutputChar.
TEST_P(RefusedOutput, OutputInALongLoopFailsAtItsFlush) {
  TempDir dir;
  RunOptions o;
  o.out = GetParam().to;
  const RunResult r = runProgram(dir,
                                 "Push 0\nJump l\nLabel top\nPush 1\nInfix Plus\nDup\nPush 6000\nInfix Minus\n"
                                 "If Negative top\nPush 72\nOutputChar\nLabel l\nJump top\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, writeFailure(GetParam(), msg::kActionFlush));
}

// The usage text is flushed at the normal end, and that flush fails.
TEST_P(RefusedOutput, UsageTextFailsAtTheEnd) {
  RunOptions o;
  o.out = GetParam().to;
  const RunResult r = runInterpreter(o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, writeFailure(GetParam(), msg::kActionFlush));
}

// A failure of the program itself is reported as usual.
TEST_P(RefusedOutput, ProgramFailureIsStillReported) {
  TempDir dir;
  RunOptions o;
  o.out = GetParam().to;
  const RunResult r = runProgram(dir, "Push 1\nPush 0\nInfix Divide\nIf Zero x\n", o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, framed(std::string(msg::kDivideByZero) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Streams, RefusedOutput,
                         ::testing::Values(BadOutput{OutputTo::Closed, "failed", EBADF},
                                           BadOutput{OutputTo::DevFull, "resource exhausted", ENOSPC}),
                         [](const auto& p) { return p.param.to == OutputTo::Closed ? "Closed" : "DevFull"; });

// Standard output a non-blocking pipe whose reader starts only once the pipe
// is full (a slow reader, with the descriptor left non-blocking by a parent
// that shares it): a write the pipe cannot take now waits until it can, and
// every byte arrives. Each program writes in pieces that fill the pipe
// exactly: single bytes, and the 1024-byte pieces of a long number.
struct SlowReaderCase {
  const char* name;
  std::string program;
  std::string out;
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) { *os << c.name; }

class SlowReader : public ::testing::TestWithParam<SlowReaderCase> {};

TEST_P(SlowReader, GetsEveryByteFromANonBlockingPipe) {
  const SlowReaderCase& c = GetParam();
  TempDir dir;
  RunOptions o;
  o.out = OutputTo::NonBlockingPipe;
  bool filled = false;
  o.whileRunning = [&](testsupport::ChildProcess& child) { filled = child.awaitFullPipe(60000); };
  const RunResult r = runProgram(dir, c.program, o);
  EXPECT_TRUE(filled) << "the pipe never filled";
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == c.out) << "standard output has " << r.out.size() << " bytes, not the " << c.out.size()
                              << " expected";
  EXPECT_EQ(r.err, "");
}

std::string tenSquaredEighteenTimes() {
  std::string p = "Push 10\n";
  for (int i = 0; i < 18; ++i) p += "Dup\nInfix Times\n";
  p += "OutputNum\nEnd\n";
  return p;
}

std::string oneAndZeros(std::size_t zeros) {
  std::string text(zeros + 1, '0');
  text[0] = '1';
  return text;
}

std::string alphabetRepeated(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SlowReader,
    ::testing::Values(
        // the letters a to z over and over, 200000 OutputChar
        SlowReaderCase{"OutputChar",
                       "Push 0\nLabel l\nDup\nPush 26\nInfix Modulo\nPush 97\nInfix Plus\nOutputChar\n"
                       "Push 1\nInfix Plus\nDup\nPush 200000\nInfix Minus\nIf Zero done\nJump l\n"
                       "Label done\nEnd\n",
                       alphabetRepeated(200000)},
        // 10 squared 18 times: a 1 and 2^18 zeros
        SlowReaderCase{"OutputNum", tenSquaredEighteenTimes(), oneAndZeros(std::size_t{1} << 18)}),
    [](const auto& p) { return std::string(p.param.name); });

// Standard output a pipe whose reader goes away while a loop writes the
// letters a to z over and over, long after the loop is compiled (where the
// tier is built), with SIGPIPE ignored: the next write is refused, and the
// run ends with the failure of that OutputChar's flush. Every byte read
// before is in order.
TEST(BrokenPipe, OutputInALongLoopFailsWhenTheReaderGoes) {
  TempDir dir;
  RunOptions o;
  o.ignoreBrokenPipe = true;
  o.whileRunning = [](testsupport::ChildProcess& child) {
    child.readOut(20000, 60000);
    child.closeOut();
  };
  const RunResult r = runProgram(dir,
                                 "Push 0\nLabel l\nDup\nPush 26\nInfix Modulo\nPush 97\nInfix Plus\nOutputChar\n"
                                 "Push 1\nInfix Plus\nJump l\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_GE(r.out.size(), std::size_t{20000});
  EXPECT_TRUE(r.out == alphabetRepeated(r.out.size())) << "the bytes read are not the letters in order";
  EXPECT_EQ(r.err, framed("resource vanished\nAction: " + std::string(msg::kActionFlush) + "\nHandle: " +
                          stdoutDescription() + "\nReason: " + std::strerror(EPIPE) + "\nFile: <stdout>\n"));
}

// Standard error shares the non-blocking pipe of standard output. The
// program writes exactly what fills the pipe and then fails, and the reader
// starts a while after the pipe is full: the framed message waits for the
// reader, as output does, instead of being dropped at "not now".
TEST(SlowReader, GetsTheWholeFailureMessageThroughAFullPipe) {
  constexpr int kPipeCapacity = 65536;  // Linux's default
  TempDir dir;
  RunOptions o;
  o.out = OutputTo::NonBlockingPipe;
  o.errorIntoOutput = true;
  bool filled = false;
  bool waited = false;
  int capacity = 0;
  o.whileRunning = [&](testsupport::ChildProcess& child) {
    capacity = child.outPipeCapacity();
    filled = child.awaitFullPipe(60000);
    // The run waits for the reader (a run that gives up on the full pipe
    // ends instead, and never sleeps).
    waited = child.awaitSleeping(10000);
  };
  const RunResult r = runProgram(dir,
                                 "Push 0\nLabel l\nDup\nPush 26\nInfix Modulo\nPush 97\nInfix Plus\nOutputChar\n"
                                 "Push 1\nInfix Plus\nDup\nPush " + std::to_string(kPipeCapacity) +
                                 "\nInfix Minus\nIf Zero done\nJump l\nLabel done\nDiscard\nDiscard\n",
                                 o);
  ASSERT_EQ(capacity, kPipeCapacity) << "this system's pipes hold another amount";
  EXPECT_TRUE(filled) << "the pipe never filled";
  EXPECT_TRUE(waited) << "the run did not wait for the reader";
  EXPECT_EQ(r.status, 1);
  const std::string expected = alphabetRepeated(kPipeCapacity) + "\nFail: user error\nReason: Can't do Discard\n\n";
  EXPECT_TRUE(r.out == expected) << "the pipe has " << r.out.size() << " bytes, not the " << expected.size()
                                 << " expected; it ends with: " << r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0);
}

// --- Standard input refused -------------------------------------------------

// Standard input a socket that delivers "abc" and is then reset by its peer;
// the program echoes every byte it reads. The full refill that gets the three
// bytes meets the reset and raises it: the bytes of that refill are not
// used, and the reset, which the system reports only once, does not become
// the end of input at a later refill.
TEST(RefusedInput, ResetAfterBytesIsRaisedAtTheRefillThatMeetsIt) {
  // A socket pair whose second end is closed while a byte sent to it lies
  // unread: the first end then delivers what was sent to it, reports the
  // reset once, and then the end of input.
  const auto resetAfterAbc = [](int pair[2]) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const bool sent = ::write(pair[0], "x", 1) == 1 && ::write(pair[1], "abc", 3) == 3;
    ::close(pair[1]);
    return sent;
  };
  {
    int probe[2];
    ASSERT_TRUE(resetAfterAbc(probe));
    char buffer[16];
    EXPECT_EQ(::read(probe[0], buffer, sizeof buffer), 3);
    EXPECT_EQ(::read(probe[0], buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(::read(probe[0], buffer, sizeof buffer), 0);
    ::close(probe[0]);
  }
  int pair[2];
  ASSERT_TRUE(resetAfterAbc(pair));
  TempDir dir;
  RunOptions o;
  o.stdinFd = pair[0];
  const RunResult r = runProgram(dir, "Label l\nPush 0\nReadChar\nPush 0\nRetrieve\nOutputChar\nJump l\n", o);
  ::close(pair[0]);
  expectOrderly(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, framed("resource vanished\nAction: hGetChar\nHandle: "
                          "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nReason: " +
                          std::string(std::strerror(ECONNRESET)) + "\nFile: <stdin>\n"));
}

// --- A second interrupt -----------------------------------------------------

// Standard output and standard error one pipe that nobody reads; the program
// writes until the pipe is full. The first interrupt then waits to write its
// line; a second one ends the process at once, with status 252 and nothing
// more written.
TEST(Interrupts, SecondInterruptEndsARunWaitingToWriteTheFirstsLine) {
  TempDir dir;
  RunOptions o;
  o.errorIntoOutput = true;
  int capacity = 0;
  bool filled = false;
  bool taken = false;
  bool waiting = false;
  bool ended = false;
  o.whileRunning = [&](testsupport::ChildProcess& child) {
    capacity = child.outPipeCapacity();
    filled = child.awaitFullPipe(60000);
    if (!filled) return;
    child.signal(SIGINT);
    taken = child.awaitSignalTaken(SIGINT, 10000);
    if (!taken) return;
    // Taken is not yet waiting: the second one must find the first's
    // handler in its write of the line, not just begun.
    waiting = child.awaitSleeping(10000);
    if (!waiting) return;
    child.signal(SIGINT);
    ended = child.awaitEnd(10000);
  };
  const RunResult r = runProgram(dir, "Label l\nPush 120\nOutputChar\nJump l\n", o);
  ASSERT_TRUE(filled) << "the pipe never filled";
  ASSERT_TRUE(taken) << "the first interrupt was not taken";
  ASSERT_TRUE(waiting) << "the first interrupt's line was not left waiting for the full pipe";
  EXPECT_TRUE(ended) << "the second interrupt did not end the run";
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, kInterruptStatus);
  // What the pipe held when the program was stopped, and nothing after it.
  EXPECT_EQ(r.out.size(), static_cast<std::size_t>(capacity));
  const std::size_t other = r.out.find_first_not_of('x');
  EXPECT_EQ(other, std::string::npos) << "written after the program's output: " << r.out.substr(other, 80);
}

// --- Leaks at the end of a full run (sanitizer build only) ------------------

// A run that ends normally with boxed numbers on the value stack, in the
// flat and sparse heap, pending computations and remembered failures in
// both, held memories (one of them held by a value in its own heap), calls
// in progress, and ReadNum values: LeakSanitizer finds nothing.
TEST(LeakCheck, FullRunEndsWithoutLeaks) {
  if (!kAddressSanitizer) {
    GTEST_SKIP() << "only a sanitizer build checks for leaks";
  }
  TempDir dir;
  writeFile(dir.file("input"), "123456789012345678901234567890\nnot a number\n" + std::string(6000, '9') + "\n");
  RunOptions o;
  o.stdinPath = dir.file("input");
  o.extraEnvironment = {"ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"};
  const RunResult r = runProgram(dir,
                                 // boxed values on the stack
                                 "Push 100000000000000000000000000\nDup\nPush -99999999999999999999999\n"
                                 // a pending product (too large to compute now) on the stack and in the heap
                                 "Push 0\nPush 26\nStore\nPush 2\n"
                                 "Label sq\nDup\nInfix Times\n"
                                 "Push 0\nPush 0\nRetrieve\nPush 1\nInfix Minus\nStore\n"
                                 "Push 0\nRetrieve\nIf Zero squared\nJump sq\n"
                                 "Label squared\nDup\nPush 3\nInfix Plus\nPush 5\nSwap\nStore\n"
                                 // Retrieves at a pending address holding the heap of their steps, one
                                 // stored in the heap it holds, one on the stack, with stores after them
                                 "Dup\nDup\nInfix Minus\nRetrieve\nPush 11\nSwap\nStore\n"
                                 "Dup\nDup\nInfix Minus\nRetrieve\nPush 5\nPush 4\nStore\n"
                                 // remembered failures, stored and stacked
                                 "Push 1\nPush 0\nInfix Divide\nDup\nPush 6\nSwap\nStore\n"
                                 "Push 999\nRetrieve\n"
                                 // a boxed value at a flat, a sparse and a huge address
                                 "Push 7\nPush 100000000000000000000000000\nStore\n"
                                 "Push 4611686018427387904\nPush 100000000000000000000000001\nStore\n"
                                 "Push 1000000000000000000000000000000\nPush -100000000000000000000000001\nStore\n"
                                 // input numbers, one of them failing, one left pending
                                 "Push 8\nReadNum\nPush 9\nReadNum\nPush 8\nRetrieve\nPush 9\nRetrieve\n"
                                 "Push 12\nReadNum\nPush 12\nRetrieve\n"
                                 // calls in progress
                                 "Call a\nLabel a\nCall b\nLabel b\nPush 33\nOutputChar\nEnd\n",
                                 o);
  expectOrderly(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "!");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quorin::sturdy
