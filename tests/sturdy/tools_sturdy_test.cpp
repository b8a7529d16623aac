// The companions under exhaustion and endless input: quorin-asm holds its
// text and ends with one line and status 2 when it cannot; quorin-dis reads
// a program file twice from the disk and holds a piped program without its
// long comment runs, so that neither grows with the comment bytes and a
// program file's listing is made in constant memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <iterator>
#include <string>
#include <thread>

#include "asm_messages.hpp"
#include "assembler.hpp"
#include "child_process.hpp"
#include "child_run.hpp"
#include "debug_messages.hpp"
#include "map_messages.hpp"
#include "source_map.hpp"

namespace quorin::sturdy {
namespace {

namespace amsg = asmtext::msg;
namespace mmsg = srcmap::msg;

constexpr std::size_t kMiB = std::size_t{1} << 20;

#define SKIP_UNDER_ASAN()                                                                  \
  if (kAddressSanitizer) {                                                                 \
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the memory limit"; \
  }                                                                                        \
  static_assert(true)

struct ToolRun {
  int status = -1;
  int signal = 0;
  bool killed = false;
  std::string out;
  std::string err;
  long peakRssKb = 0;
};

ToolRun runTool(std::vector<std::string> argv, std::optional<std::size_t> limit, const std::string& stdinPath = "/dev/null",
                int stdinFd = -1) {
  testsupport::ChildSetup how;
  how.argv = std::move(argv);
  how.stdinPath = stdinPath;
  how.stdinFd = stdinFd;
  how.memoryLimit = limit;
  how.keepBytes = std::size_t{1} << 20;
  testsupport::ChildProcess child(how);
  ToolRun r;
  const bool ended = child.readToEnd(240 * 1000);
  r.status = child.waitStatus(ended ? 240 * 1000 : 0);
  r.signal = child.endingSignal();
  r.killed = child.killed();
  r.out = child.out();
  r.err = child.err();
  r.peakRssKb = child.peakRssKb();
  return r;
}

// A file of `size` zero bytes that takes no room on the disk.
void sparseZeros(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

std::string endLine(std::uint64_t offset, std::size_t instructions) {
  return "# the text ends at byte offset " + std::to_string(offset) + " after " + std::to_string(instructions) +
         (instructions == 1 ? " instruction\n" : " instructions\n");
}

std::string outOfMemory(std::string_view tool, std::string_view name) {
  return std::string(tool) + ": " + std::string(name) + std::string(amsg::kOutOfMemory) +
         std::string(amsg::kInputTooLarge) + "\n";
}

constexpr off_t kSixHundredMB = off_t{600} * 1000 * 1000;

// quorin-asm holds its text: an input larger than the memory it may use
// ends it with one line, status 2, and no output file.
struct TooLarge {
  const char* name;
  bool sparseFile;  // the 600 MB file of zeros; else /dev/zero
};

void PrintTo(const TooLarge& t, std::ostream* os) { *os << t.name; }

class AsmTooLarge : public ::testing::TestWithParam<TooLarge> {};

TEST_P(AsmTooLarge, EndsWithOneLineAndStatus2) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  std::string input = "/dev/zero";
  if (GetParam().sparseFile) {
    input = dir.file("zeros");
    sparseZeros(input, kSixHundredMB);
  }
  const std::string output = dir.file("x.qr");
  const ToolRun r = runTool({QUORIN_ASM_BINARY, "-o", output, input}, 512 * kMiB);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, outOfMemory(amsg::kAsmName, input));
  EXPECT_EQ(r.out, "");
  EXPECT_NE(::access(output.c_str(), F_OK), 0) << "an output file was written";
}

INSTANTIATE_TEST_SUITE_P(Inputs, AsmTooLarge,
                         ::testing::Values(TooLarge{"DevZero", false}, TooLarge{"SixHundredMegabyteFile", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// quorin-dis never holds comment bytes: 600 MB of them list as an empty
// program under a 512 MiB limit, from a file and from a pipe.
TEST(DisExhaustion, SixHundredMegabytesOfZerosFromAFile) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  const std::string input = dir.file("zeros");
  sparseZeros(input, kSixHundredMB);
  const ToolRun r = runTool({QUORIN_DIS_BINARY, input}, 512 * kMiB);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, endLine(kSixHundredMB, 0));
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.peakRssKb, 64 * 1024);
}

TEST(DisExhaustion, SixHundredMegabytesOfZerosAndAProgramFromAPipe) {
  SKIP_UNDER_ASAN();
  testsupport::HeldPipe pipe;
  std::thread writer([&] {
    const std::string zeros(kMiB, '\0');
    for (int i = 0; i < 600; ++i) pipe.send(zeros);
    pipe.send("  \t\t\n\n\n\n");  // Push -1, End
    pipe.closeWriter();
  });
  const ToolRun r = runTool({QUORIN_DIS_BINARY}, 512 * kMiB, "/dev/null", pipe.read);
  pipe.closeWriter();
  writer.join();
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  const std::uint64_t size = std::uint64_t{600} * kMiB + 8;
  EXPECT_EQ(r.out, "0: Push (-1)\n1: End\n" + endLine(size, 2));
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.peakRssKb, 64 * 1024);
}

// /dev/zero never ends: quorin-dis reads on, in constant memory, until it
// is interrupted, as the interpreter itself does. Under a 64 MiB limit any
// growth with the bytes read would end it within the first second.
TEST(DisExhaustion, DevZeroIsReadInConstantMemoryUntilInterrupted) {
  SKIP_UNDER_ASAN();
  testsupport::ChildSetup how;
  how.argv = {QUORIN_DIS_BINARY, "/dev/zero"};
  how.memoryLimit = 64 * kMiB;
  testsupport::ChildProcess child(how);
  child.readToEnd(2000);
  EXPECT_TRUE(child.running()) << child.err();
  child.signal(SIGINT);
  EXPECT_EQ(child.waitStatus(10000), -1);
  EXPECT_EQ(child.endingSignal(), SIGINT);
  EXPECT_EQ(child.err(), "");
}

// A program file of three million instructions is listed in constant memory
// (the listing goes to a file); holding the program and its entries, as a
// one-walk listing must, would need several times the limit.
TEST(DisExhaustion, ThreeMillionInstructionsListInConstantMemory) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  const std::string input = dir.file("big.qr");
  constexpr std::size_t kCount = 3000000;
  {
    std::string program;
    for (std::size_t i = 0; i < kCount; ++i) program += " \n ";  // Dup
    writeFile(input, program);
  }
  const std::string listing = dir.file("big.qasm");
  const ToolRun r = runTool({QUORIN_DIS_BINARY, "-o", listing, input}, 48 * kMiB);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::ifstream in(listing, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 14), "      0: Dup\n ");
  const std::string tail = "2999999: Dup\n" + endLine(3 * kCount, kCount);
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_LT(r.peakRssKb, 32 * 1024);
}

// A source map is input too: quorin-dis and quorin-debug read the one
// beside the program before they look at its digest. A hostile map is
// refused with one line saying why, and the tool goes on without it, in
// little memory, under a limit that holding a cell per position would
// exceed.
const char* const kHello = "Push 72\nOutputChar\nPush 10\nOutputChar\nEnd\n";
const char* const kHelloListing =
    "0: Push 72\n1: OutputChar\n2: Push 10\n3: OutputChar\n4: End\n# the text ends at byte offset 30 after 5 "
    "instructions\n";

// The map quorin-asm writes for kHello (lines 1 to 8), without its line feed.
std::string helloMap(const std::string& program) {
  srcmap::SourceMap map;
  map.program = srcmap::idOf(program);
  map.files = {"h.qasm"};
  for (std::uint32_t p = 0; p < 5; ++p) map.places.push_back({p, {0, p + 1, 1}});
  std::string text = srcmap::write(map);
  text.pop_back();
  return text;
}

struct HostileMap {
  const char* name;
  bool ofThisProgram;  // after helloMap's lines; else another program's head
  const char* lines;
  std::size_t badLine;
  std::string why;
};

void PrintTo(const HostileMap& m, std::ostream* os) { *os << m.name; }

class HostileMaps : public ::testing::TestWithParam<HostileMap> {};

TEST_P(HostileMaps, AreRefusedAndTheToolsGoOn) {
  SKIP_UNDER_ASAN();
  const HostileMap& m = GetParam();
  TempDir dir;
  const std::string program = dir.file("h.qr");
  const std::string bytes = assembled(kHello);
  writeFile(program, bytes);
  const std::string head = m.ofThisProgram ? helloMap(bytes) : "quorin-map 1\nprogram 3 0000000000000000\nfile 0 x";
  writeFile(program + ".map", head + "\n" + m.lines);
  const std::string reason = program + ".map" + "%s" + "line " + std::to_string(m.badLine) + ": " + m.why + "\n";
  const auto refusal = [&](std::string_view tool, std::string_view notUsed) {
    std::string line = std::string(tool) + ": " + reason;
    return line.replace(line.find("%s"), 2, notUsed);
  };

  const ToolRun dis = runTool({QUORIN_DIS_BINARY, program}, 1024 * kMiB);
  EXPECT_EQ(dis.signal, 0) << dis.err;
  EXPECT_EQ(dis.status, 0) << dis.err;
  EXPECT_EQ(dis.err, refusal(amsg::kDisName, srcmap::msg::kNotUsed));
  EXPECT_EQ(dis.out, kHelloListing);
  EXPECT_LT(dis.peakRssKb, 64 * 1024);

  const ToolRun debug = runTool({QUORIN_DEBUG_BINARY, "--batch", program}, 1024 * kMiB);
  EXPECT_EQ(debug.signal, 0) << debug.err;
  EXPECT_EQ(debug.status, 0) << debug.err;
  EXPECT_EQ(debug.err, refusal(debugger::msg::kName, srcmap::msg::kNotUsed));
  EXPECT_EQ(debug.out, "H\n");
  EXPECT_LT(debug.peakRssKb, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, HostileMaps,
    ::testing::Values(
        HostileMap{"AHugePositionInAnotherProgramsMap", false, "pos 18446744073709551615 0 1 1\n", 4,
                   std::string(mmsg::kPosBeyondProgram) + "3"},
        HostileMap{"APositionFarBeyondTheProgram", true, "pos 100000000 0 1 1\n", 9,
                   std::string(mmsg::kPosBeyondProgram) + "30"},
        HostileMap{"TwoLabelsOfOneName", true, "label x S\nlabel x T\n", 10, std::string(mmsg::kLabelNamedTwice) + "x"}),
    [](const auto& p) { return std::string(p.param.name); });

// The assembly file's path is a map's to choose: in the listing's comments
// it is written escaped, so that the listing assembles back to the program
// itself (not to one with the path's lines as instructions), and no control
// byte reaches the terminal.
TEST(HostileMapPaths, AreWrittenEscapedInTheListing) {
  TempDir dir;
  const std::string program = dir.file("h.qr");
  const std::string bytes = assembled(kHello);
  writeFile(program, bytes);
  srcmap::SourceMap map;
  map.program = srcmap::idOf(bytes);
  map.files = {"odd\nPush 666\nOutputNum\n#\x1b[2J\x9b\xff\xc3\xa9.qasm"};
  map.places = {{0, {0, 1, 1}}};
  writeFile(program + ".map", srcmap::write(map));
  const ToolRun r = runTool({QUORIN_DIS_BINARY, program}, std::nullopt);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string first = "0: Push 72  # odd\\nPush 666\\nOutputNum\\n#\\x1b[2J\\x9b\\xff\xc3\xa9.qasm:1:1\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(assembled(r.out), bytes);
}

// An output that is the input file, by its name or another, would be
// emptied before the listing reads it: refused before anything is opened
// for writing, and the program is left as it was.
TEST(DisOutput, ThatIsTheInputIsRefused) {
  TempDir dir;
  const std::string program = dir.file("h.qr");
  const std::string bytes = assembled(kHello);
  writeFile(program, bytes);
  const std::string link = dir.file("link.qr");
  ASSERT_EQ(::link(program.c_str(), link.c_str()), 0);
  for (const std::string& output : {program, link}) {
    const ToolRun r = runTool({QUORIN_DIS_BINARY, "-o", output, program}, std::nullopt);
    EXPECT_EQ(r.status, 2) << output;
    EXPECT_EQ(r.err, std::string(amsg::kDisName) + ": " + output + ": refused as an output: it is the input file\n");
    std::ifstream in(program, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
  }
}

// quorin-debug against hostile command files, maps and outputs. A program
// that writes "H" and a line feed, with its map; each case names the
// arguments ({P} the program, {F} one that fails with Can't do Swap, {DIR}
// the directory, {C} the command file),
// what the map says the assembly file is, and what must come of it.
struct DebugFault {
  const char* name;
  std::vector<std::string> args;
  std::string commands;    // the command file's bytes, when {C} is used
  std::string sourceFile;  // the map's assembly file ("" leaves the map as assembled)
  int status;
  std::string err;  // a line that standard error must hold
  std::string out;
};

void PrintTo(const DebugFault& f, std::ostream* os) { *os << f.name; }

std::string substituted(std::string arg, const TempDir& dir) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"{P}", dir.file("h.qr")},
                                 {"{F}", dir.file("f.qr")}, {"{DIR}", dir.file("")},
                                 {"{C}", dir.file("commands")}}) {
    for (std::size_t at; (at = arg.find(from)) != std::string::npos;) arg.replace(at, from.size(), to);
  }
  return arg;
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

const DebugFault kDebugFaults[] = {
    // A command line of white space other than blanks and tabs is empty.
    {"VerticalTabLine", {"-x", "{C}", "{P}"}, "\v\nquit\n", "", 0, "(qdb) \\x0b\n(qdb) quit\n", ""},
    {"FormFeedLine", {"-x", "{C}", "{P}"}, "\f\nquit\n", "", 0, "(qdb) \\x0c\n(qdb) quit\n", ""},
    {"TwoCarriageReturns", {"-x", "{C}", "{P}"}, "\r\r\nquit\n", "", 0, "(qdb) \\r\n(qdb) quit\n", ""},
    // Numbers beyond what they count are refused, not cut down.
    {"DeleteBeyondAnyNumber", {"-x", "{C}", "{P}"}, "break 1\nbreak 2\ndelete 4294967298\ninfo\n", "", 0,
     "no breakpoint or watch numbered 4294967298\n(qdb) info\nBreakpoint 1 at position 1: OutputChar  at "
     "h.qasm:2:1\nBreakpoint 2 at",
     ""},
    {"LineBeyondAnyLine", {"-x", "{C}", "{P}"}, "break h.qasm:4294967300\ninfo\n", "", 0,
     "no instruction comes from h.qasm:4294967300\n(qdb) info\nNo breakpoints or watches.\n", ""},
    // An output that is an input is refused before anything is written.
    {"TraceOverTheProgram", {"--trace={P}", "{P}"}, "", "", 2,
     "quorin-debug: {P}: refused as an output: it is the program file\n", ""},
    {"ReportOverTheProgram", {"--batch", "--report", "{P}", "{P}"}, "", "", 2,
     "quorin-debug: {P}: refused as an output: it is the program file\n", ""},
    {"ReportOverTheMap", {"--batch", "--report", "{P}.map", "{P}"}, "", "", 2,
     "quorin-debug: {P}.map: refused as an output: it is the source map\n", ""},
    // Lost output is said, with status 2.
    {"TraceToAFullDevice", {"--trace=/dev/full", "{P}"}, "", "", 2,
     "quorin-debug: cannot write the trace to /dev/full: No space left on device\n", ""},
    {"ReportToAFullDevice", {"--batch", "--report", "/dev/full", "{F}"}, "", "", 2,
     "Reason: Can't do Swap\n\nquorin-debug: cannot write the report to /dev/full: No space left on device\n", ""},
    {"CommandsFromADirectory", {"-x", "{DIR}", "{P}"}, "", "", 2,
     "quorin-debug: cannot open {DIR}: Is a directory\n", ""},
    // The assembly files a map names are read only for a view, and only
    // regular ones: neither a device nor a FIFO changes or holds up the run.
    {"MapNamesDevZero", {"--batch", "{P}"}, "", "/dev/zero", 0, "", "H\n"},
    {"MapNamesAFifo", {"--batch", "{P}"}, "", "{DIR}fifo", 0, "", "H\n"},
    {"ListWithAFifo", {"-x", "{C}", "{P}"}, "list 0\nrun\n", "{DIR}fifo", 0, "   1: OutputChar    {DIR}fifo:2:1\n",
     "H\n"},
    {"ListWithDevZero", {"-x", "{C}", "{P}"}, "list 0\nrun\n", "/dev/zero", 0, "   1: OutputChar    /dev/zero:2:1\n",
     "H\n"},
    // A 600 MB file of one line: only its first 16 MiB are read, under the
    // 512 MiB limit, and a view shows the line's first 200 bytes.
    {"ListWithAHugeFile", {"-x", "{C}", "{P}"}, "list 0\nrun\n", "{DIR}huge", 0,
     "   0: Push 72    {DIR}huge:1:1  | " + repeated("\\x00", 200) + " ...\n   1: OutputChar    {DIR}huge:2:1\n",
     "H\n"},
    // A command line has a bound: a longer one is skipped, in linear time.
    // ("{8MiB}" stands for eight megabytes of "x": made by the test that
    // runs the case, so that the table itself stays small in every process
    // the test runner forks.)
    {"EightMegabyteCommandLine", {"-x", "{C}", "{P}"}, "{8MiB}\nrun\n", "", 0,
     "a command line is at most 4096 bytes: this one was skipped\n(qdb) run\n", "H\n"},
};

class DebugFaults : public ::testing::TestWithParam<DebugFault> {};

TEST_P(DebugFaults, EndInOrder) {
  const DebugFault& f = GetParam();
  TempDir dir;
  const asmtext::Assembly a = asmtext::assemble(kHello);
  ASSERT_TRUE(a.ok());
  writeFile(dir.file("h.qr"), a.program);
  srcmap::SourceMap map = asmtext::sourceMap(a, "h.qasm");
  if (!f.sourceFile.empty()) map.files[0] = substituted(f.sourceFile, dir);
  writeFile(dir.file("h.qr.map"), srcmap::write(map));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  if (f.sourceFile == "{DIR}huge") sparseZeros(dir.file("huge"), kSixHundredMB);
  std::string commands = f.commands;
  if (const std::size_t at = commands.find("{8MiB}"); at != std::string::npos) {
    commands.replace(at, 6, std::string(std::size_t{8} << 20, 'x'));
  }
  writeFile(dir.file("commands"), commands);
  writeFile(dir.file("f.qr"), asmtext::assemble("Push 1\nSwap\nEnd\n").program);
  std::vector<std::string> argv{QUORIN_DEBUG_BINARY};
  for (const std::string& arg : f.args) argv.push_back(substituted(arg, dir));
  // A map's /dev/zero read whole would exhaust the limit (AddressSanitizer
  // reserves more than it at the start).
  const ToolRun r = runTool(argv, kAddressSanitizer ? std::nullopt : std::optional<std::size_t>(512 * kMiB));
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, f.status) << r.err;
  EXPECT_NE(r.err.find(substituted(f.err, dir)), std::string::npos) << r.err;
  EXPECT_EQ(r.out, f.out);
  std::ifstream in(dir.file("h.qr"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), a.program)
      << "the program file changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugFaults, ::testing::ValuesIn(kDebugFaults),
                         [](const auto& p) { return std::string(p.param.name); });

// A command file that never ends is read in constant memory and ends at the
// interrupt, with quorin's status for it.
TEST(DebugFaults, AnEndlessCommandFileEndsAtTheInterrupt) {
  SKIP_UNDER_ASAN();
  TempDir dir;
  writeFile(dir.file("h.qr"), asmtext::assemble(kHello).program);
  testsupport::ChildSetup how;
  how.argv = {QUORIN_DEBUG_BINARY, "-x", "/dev/zero", dir.file("h.qr")};
  how.memoryLimit = 64 * kMiB;
  testsupport::ChildProcess child(how);
  // The prompt: the session has begun to read the commands, and takes the
  // interrupt (the interrupt before that, on a slow start, would end it as
  // the system's default does).
  const std::string prompt = "(qdb) ";
  child.readErr(prompt.size(), 10000);
  ASSERT_EQ(child.err(), prompt);
  child.readToEnd(1000);
  ASSERT_TRUE(child.running()) << child.err();
  child.signal(SIGINT);
  child.readToEnd(10000);
  EXPECT_EQ(child.waitStatus(10000), 252);
  EXPECT_EQ(child.err(), "(qdb) \nquorin-debug: interrupted while reading the commands\n");
}

}  // namespace
}  // namespace quorin::sturdy
