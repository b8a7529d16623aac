// quorin-debug: runs a quorin program as quorin does, shows where and why it
// fails, stops it between instructions, and traces it.
//
//   quorin-debug [-x COMMANDS] [-i INPUT] [--batch [--report FILE]]
//                [--trace[=FILE] [--limit N]] [-m MAP | --no-map] PROGRAM
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/allocation.hpp"
#include "base/framed.hpp"
#include "base/run_stack.hpp"
#include "numbers/gmp_memory.hpp"
#include "console/output.hpp"
#include "front/source_file.hpp"
#include "debug_messages.hpp"
#include "map_messages.hpp"
#include "places.hpp"
#include "program_text.hpp"
#include "session.hpp"
#include "session_util.hpp"
#include "terminal.hpp"

namespace {

using namespace quorin;
using namespace quorin::debugger;
namespace msg = quorin::debugger::msg;

void say(std::string_view text) { writeStandardError(text); }

int usageError(const std::string& what) {
  say(std::string(msg::kName) + ": " + what);
  say(msg::kUsageLine);
  say(msg::kTryDashHelp);
  return kStatusUsage;
}

// Exhausted memory ends the run as it ends quorin's: the framed message,
// status 1.
[[noreturn]] void outOfMemory() {
  flushOutQuietly();
  writeFramedOutOfMemory();
  ::_exit(1);
}

// The interrupt. A run through (batch, trace) ends as quorin's does, with
// its line and status 252. A session stops the run before its next
// instruction, or where it waits for input; the breakpoints stay. Only a
// third interrupt before the run could stop (an instruction that computes
// for long) ends the debugger.
std::string interruptLine;
std::string endingLine;
bool endAtFirstInterrupt = false;

// Set when the line is being written: an interrupt arriving then (standard
// error may be a full pipe) ends the process at once, writing nothing more.
std::atomic_flag ending;

extern "C" void onInterrupt(int) {
  if (endAtFirstInterrupt || Session::interrupted >= 2) {
    if (ending.test_and_set()) ::_exit(kInterruptStatus);
    writeStandardError(endAtFirstInterrupt ? interruptLine : endingLine);
    ::_exit(kInterruptStatus);
  }
  Session::interrupted = Session::interrupted + 1;
}

void installInterrupt(bool endAtFirst) {
  interruptLine = std::string(msg::kInterpreterName) + std::string(msg::kInterrupted);
  endingLine = std::string(msg::kInterruptedEnding);
  endAtFirstInterrupt = endAtFirst;
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

// Opens a file of the debugger's own on a descriptor above the standard
// streams: with one of them closed, the program must find it closed, as
// under quorin, and never read or write the debugger's file through it.
int openFor(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    ::close(fd);
    errno = err;
    fd = moved;
  }
  return fd;
}

// Whether two paths name one file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b) {
  struct stat x {};
  struct stat y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string cannotOpen(const std::string& path) {
  return std::string(msg::kCannotOpen) + path + ": " + std::strerror(errno) + "\n";
}

// Reads the whole program file as quorin opens it; a refused read ends the
// text there, as it does for the interpreter's tokeniser.
std::string readAll(int fd) {
  std::string text;
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return text;
}

struct Arguments {
  SessionOptions session;
  std::optional<std::string> commandFile;
  std::optional<std::string> inputFile;
  std::optional<std::string> reportFile;
  std::optional<std::string> traceFile;
  std::optional<std::string> mapFile;
  bool noMap = false;
  bool help = false;
  bool version = false;
};

// Parses the command line; an error text, or empty.
std::string parse(int argc, char** argv, Arguments& a) {
  std::optional<std::string> program;
  bool batch = false;
  bool trace = false;
  bool limit = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "-x" || arg == "--commands") {
      if (!value(a.commandFile)) return arg + std::string(msg::kNeedsValue);
    } else if (arg == "-i" || arg == "--input") {
      if (!value(a.inputFile)) return arg + std::string(msg::kNeedsValue);
    } else if (arg == "--report") {
      if (!value(a.reportFile)) return arg + std::string(msg::kNeedsValue);
    } else if (arg == "-m" || arg == "--map") {
      if (!value(a.mapFile)) return arg + std::string(msg::kNeedsValue);
    } else if (arg.rfind("--map=", 0) == 0) {
      a.mapFile = arg.substr(6);
    } else if (arg == "--no-map") {
      a.noMap = true;
    } else if (arg == "--batch") {
      batch = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg.rfind("--trace=", 0) == 0) {
      trace = true;
      a.traceFile = arg.substr(8);
    } else if (arg == "--limit") {
      std::optional<std::string> n;
      if (!value(n)) return arg + std::string(msg::kNeedsValue);
      char* end = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(n->c_str(), &end, 10);
      if (errno != 0 || *end != '\0' || n->empty() || (*n)[0] == '-' || v == 0) return std::string(msg::kBadLimit);
      a.session.traceLimit = v;
      limit = true;
    } else if (arg == "--") {
      if (i + 1 < argc) {
        if (program || i + 2 < argc) return std::string(msg::kOneProgram);
        program = argv[++i];
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return arg + std::string(msg::kUnknownOption);
    } else {
      if (program) return std::string(msg::kOneProgram);
      program = arg;
    }
  }
  if (a.help || a.version) return {};
  if (!program) return std::string(msg::kOneProgram);
  if (limit && !trace) return std::string(msg::kLimitNeedsTrace);
  if ((batch ? 1 : 0) + (trace ? 1 : 0) + (a.commandFile ? 1 : 0) > 1) return std::string(msg::kModesClash);
  a.session.programPath = *program;
  a.session.mode = batch ? Mode::Batch : trace ? Mode::Trace : a.commandFile ? Mode::Commands : Mode::Interactive;
  return {};
}

int debugMain(int argc, char** argv) {
  routeGmpAllocationFailures(outOfMemory);
  std::set_new_handler(outOfMemory);
  boundAddressSpace();

  Arguments a;
  const std::string error = parse(argc, argv, a);
  if (!error.empty()) return usageError(error);
  if (a.help) {
    writeStandardError("");
    const std::string text = std::string(msg::kUsageLine) + std::string(msg::kOptionsHelp);
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) return kStatusUsage;
    return 0;
  }
  if (a.version) {
    const std::string text = std::string(msg::kBanner) + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) return kStatusUsage;
    return 0;
  }
  // An output that is one of the files read would be truncated before it is
  // read: refused before anything is opened for writing.
  for (const std::optional<std::string>& output : {a.reportFile, a.traceFile}) {
    if (!output) continue;
    const std::optional<std::string> mapPath =
        a.noMap ? std::nullopt : std::optional<std::string>(a.mapFile ? *a.mapFile : mapPathBeside(a.session.programPath));
    const std::pair<std::optional<std::string>, std::string_view> inputs[] = {
        {a.session.programPath, msg::kTheProgram},
        {a.inputFile, msg::kTheInput},
        {a.commandFile, msg::kTheCommands},
        {mapPath, msg::kTheMap},
    };
    for (const auto& [input, what] : inputs) {
      if (input && sameFile(*output, *input)) {
        say(std::string(msg::kName) + ": " + *output + msg::kIsOutput + what + "\n");
        return kStatusUsage;
      }
    }
  }
  const Mode mode = a.session.mode;
  a.session.silenceOutput = silenceStandardOutput;
  installInterrupt(mode == Mode::Batch || mode == Mode::Trace);

  // The program's standard input: a file in place of the debugger's own.
  if (a.inputFile) {
    a.session.inputPath = a.inputFile;
    const int fd = openFor(*a.inputFile, O_RDONLY);
    if (fd < 0) return usageError(cannotOpen(*a.inputFile));
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  // The commands: a file or the terminal, never standard input.
  std::unique_ptr<CommandSource> commands;
  int terminal = -1;
  if (mode == Mode::Commands) {
    const int fd = openFor(*a.commandFile, O_RDONLY);
    if (fd < 0) return usageError(cannotOpen(*a.commandFile));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return usageError(cannotOpen(*a.commandFile));
    }
    a.session.commandsName = *a.commandFile;
    commands = std::make_unique<DescriptorCommands>(fd, true);
  } else if (mode == Mode::Interactive) {
    terminal = openFor("/dev/tty", O_RDWR);
    if (terminal < 0) return usageError(std::string(msg::kNoTerminal));
    a.session.commandsName = "/dev/tty";
  }
  if (a.reportFile) {
    a.session.reportFd = openFor(*a.reportFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (a.session.reportFd < 0) return usageError(cannotOpen(*a.reportFile));
    a.session.reportName = *a.reportFile;
  }
  if (a.traceFile) {
    a.session.traceFd = openFor(*a.traceFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (a.session.traceFd < 0) return usageError(cannotOpen(*a.traceFile));
    a.session.traceName = *a.traceFile;
  }

  // The program file opens as under quorin, failing with the same message.
  std::string bytes;
  try {
    bytes = readAll(openSource(a.session.programPath));
  } catch (const FatalError& e) {
    writeStandardError(framedFatal(e));
    return 1;
  }
  ProgramText text(std::move(bytes));

  // The source map beside the program, or the one named.
  a.session.mapHint = !a.noMap;
  if (!a.noMap) {
    const std::string mapPath = a.mapFile ? *a.mapFile : mapPathBeside(a.session.programPath);
    std::string mapError;
    if (auto places = loadPlaces(mapPath, text.bytes(), mapError)) {
      text.setPlaces(std::move(*places));
      text.setSourcesBeside(a.session.programPath);
    } else if (!mapError.empty() || a.mapFile) {
      if (mapError.empty()) mapError = std::strerror(ENOENT);
      // A run through keeps standard error as quorin's: the line goes where
      // the report goes.
      const std::string line = std::string(msg::kName) + ": " + mapPath + std::string(srcmap::msg::kNotUsed) + mapError + "\n";
      if (mode == Mode::Batch || mode == Mode::Trace) {
        if (!writeTo(a.session.reportFd, line)) {
          say(std::string(msg::kCannotWriteReport) + (a.reportFile ? *a.reportFile : std::string(msg::kStandardError)) +
              ": " + std::strerror(errno) + "\n");
          return kStatusUsage;
        }
      } else {
        say(line);
      }
    }
  }
  if (mode == Mode::Interactive || mode == Mode::Commands) {
    if (const auto line = looksLikeAssembly(text.bytes()))
      say(std::string(msg::kStartHint) + std::string(msg::kHintAssembly) + std::to_string(*line) +
          std::string(msg::kHintAssemblyEnd));
  }

  // At the terminal, line editing where the build has it (it completes the
  // program's labels, so it comes once the program is read).
  if (terminal >= 0) {
    commands = editedCommands(terminal, text);
    if (!commands) commands = std::make_unique<DescriptorCommands>(terminal, false);
  }
  Session session(a.session, text, std::move(commands));
  return session.run();
}

// The session on the run's own native stack, as quorin's run is.
int status = 0;
void onStack(int argc, char** argv) { status = debugMain(argc, argv); }

}  // namespace

int main(int argc, char** argv) {
  onRunStack(onStack, argc, argv);
  return status;
}
