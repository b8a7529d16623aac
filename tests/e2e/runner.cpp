// quorin-e2e: runs one end-to-end case and compares what the interpreter
// writes and returns with what the case expects.
//
//   quorin-e2e QUORIN QUORIN_ASM CASE [--through QUORIN_DEBUG]
//
// With --through, the case runs under quorin-debug in batch mode instead
// (its report on where a run failed goes to a file of its own) and must
// give the same bytes and status; a case of another command line than one
// program is skipped (status 77).
//
// A case is a quorin-asm file whose expectations stand in directive lines,
// which the assembler reads as comments:
//
//   #! stdout "..."     expected standard output (required)
//   #! stderr "..."     expected standard error (required)
//   #! status N         expected exit status (required)
//   #! stdin "..."      standard input (default: /dev/null)
//   #! args A...        the interpreter's arguments (default: @program); each
//                       one a quoted string or @program, the assembled file
//   #! interrupt "..." [MS]  send the interrupt signal once standard output
//                       holds these bytes (written once the run is under
//                       way), or MS milliseconds after that
//   #! timeout S        wall-clock limit in seconds (default 20)
//   #! program "PATH"   run this program file (relative to the case's folder)
//                       as it is, instead of assembling the case itself
//   #! env "NAME=VALUE" an environment entry for the interpreter (repeatable)
//
// Strings use the escapes \n \t \r \0 \\ \" \xHH; a directive may list
// several strings, and a repeated directive appends to the earlier ones.
//
// The interpreter runs in a fresh temporary directory holding the assembled
// program as "program.qr", which is therefore the name that @program gives.
// Exit status: 0 the case passed, 1 it failed, 2 the case or the tools are
// broken.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "escapes.hpp"

namespace {

using quorin::asmtext::quote;

constexpr const char* kProgramName = "program.qr";
constexpr const char* kProgramPlaceholder = "@program";
constexpr const char* kReportName = "report.txt";
// How quorin-debug's report begins.
constexpr const char* kReportStart = "quorin-debug: the run failed at position ";
// The status of a case that does not apply (CTest's SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

struct Case {
  std::optional<std::string> stdoutBytes;
  std::optional<std::string> stderrBytes;
  std::optional<int> status;
  std::optional<std::string> stdinBytes;
  std::optional<std::vector<std::string>> args;
  std::optional<std::string> interruptAfter;
  int interruptDelayMs = 0;
  int timeoutSeconds = 20;
  std::optional<std::string> programPath;
  std::vector<std::string> environment;
};

struct CaseError {
  int line;
  std::string message;
};

// The words of a directive's value: quoted strings and bare words.
struct Word {
  std::string text;
  bool quoted;
};

std::vector<Word> directiveWords(std::string_view rest, int lineNo) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r') {
      ++i;
      continue;
    }
    if (rest[i] == '"') {
      std::string error;
      std::size_t offset = 0;
      auto q = quorin::asmtext::readQuoted(rest.substr(i), error, offset);
      if (!q) throw CaseError{lineNo, error};
      words.push_back({std::move(q->bytes), true});
      i += q->length;
    } else {
      std::size_t end = rest.find_first_of(" \t\r", i);
      if (end == std::string_view::npos) end = rest.size();
      words.push_back({std::string(rest.substr(i, end - i)), false});
      i = end;
    }
  }
  return words;
}

int parseInt(const std::vector<Word>& words, int lineNo, int low, int high) {
  if (words.size() != 1 || words[0].quoted) throw CaseError{lineNo, "expected one number"};
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(words[0].text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || words[0].text.empty() || v < low || v > high)
    throw CaseError{lineNo, "not a number from " + std::to_string(low) + " to " + std::to_string(high)};
  return static_cast<int>(v);
}

void appendStrings(std::optional<std::string>& into, const std::vector<Word>& words, int lineNo) {
  if (words.empty()) throw CaseError{lineNo, "expected one or more quoted strings"};
  if (!into) into.emplace();
  for (const Word& w : words) {
    if (!w.quoted) throw CaseError{lineNo, "expected a quoted string, not `" + w.text + "`"};
    *into += w.text;
  }
}

Case parseCase(const std::string& text) {
  Case c;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.rfind("#!", 0) != 0) continue;
    std::string_view rest = std::string_view(line).substr(2);
    std::vector<Word> words = directiveWords(rest, lineNo);
    if (words.empty() || words[0].quoted) throw CaseError{lineNo, "expected a directive name after #!"};
    std::string name = words[0].text;
    words.erase(words.begin());
    if (name == "stdout") {
      appendStrings(c.stdoutBytes, words, lineNo);
    } else if (name == "stderr") {
      appendStrings(c.stderrBytes, words, lineNo);
    } else if (name == "stdin") {
      appendStrings(c.stdinBytes, words, lineNo);
    } else if (name == "status") {
      if (c.status) throw CaseError{lineNo, "status given twice"};
      c.status = parseInt(words, lineNo, 0, 255);
    } else if (name == "args") {
      if (c.args) throw CaseError{lineNo, "args given twice"};
      c.args.emplace();
      for (const Word& w : words) {
        if (!w.quoted && w.text != kProgramPlaceholder)
          throw CaseError{lineNo, "an argument is a quoted string or @program, not `" + w.text + "`"};
        c.args->push_back(w.quoted ? w.text : kProgramName);
      }
    } else if (name == "interrupt") {
      if (c.interruptAfter) throw CaseError{lineNo, "interrupt given twice"};
      if (words.empty() || words.size() > 2 || !words[0].quoted || words[0].text.empty())
        throw CaseError{lineNo, "expected the output to interrupt after, a quoted string, and optionally a delay in milliseconds"};
      c.interruptAfter = words[0].text;
      if (words.size() == 2) c.interruptDelayMs = parseInt({words[1]}, lineNo, 0, 60000);
    } else if (name == "program") {
      if (c.programPath) throw CaseError{lineNo, "program given twice"};
      if (words.size() != 1 || !words[0].quoted) throw CaseError{lineNo, "expected one quoted path"};
      c.programPath = words[0].text;
    } else if (name == "env") {
      for (const Word& w : words) {
        if (!w.quoted || w.text.find('=') == std::string::npos || w.text[0] == '=')
          throw CaseError{lineNo, "an environment entry is a quoted NAME=VALUE"};
        c.environment.push_back(w.text);
      }
      if (words.empty()) throw CaseError{lineNo, "expected a quoted NAME=VALUE"};
    } else if (name == "timeout") {
      c.timeoutSeconds = parseInt(words, lineNo, 1, 3600);
    } else {
      throw CaseError{lineNo, "unknown directive `" + name + "`"};
    }
  }
  if (!c.stdoutBytes) throw CaseError{0, "no `#! stdout` expectation"};
  if (!c.stderrBytes) throw CaseError{0, "no `#! stderr` expectation"};
  if (!c.status) throw CaseError{0, "no `#! status` expectation"};
  return c;
}

// What a finished child process did.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;      // exit status, or -1 when killed by a signal
  int signal = 0;       // the signal that ended it
  bool timedOut = false;
};

// Runs argv[0] with the arguments, in `dir`, standard input from the file
// `stdinPath`, collecting standard output and standard error.
Outcome runProcess(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& stdinPath, int timeoutSeconds,
                   const std::optional<std::string>& interruptAfter, int interruptDelayMs,
                   const std::vector<std::string>& environment = {}) {
  quorin::testsupport::ChildSetup setup;
  setup.argv = argv;
  setup.extraEnvironment = environment;
  setup.workingDirectory = dir;
  setup.stdinPath = stdinPath;
  std::optional<quorin::testsupport::ChildProcess> child;
  try {
    child.emplace(setup);
  } catch (const std::exception& e) {
    std::cerr << "quorin-e2e: cannot start " << argv[0] << ": " << e.what() << '\n';
    std::exit(2);
  }
  const int limitMs = timeoutSeconds * 1000;
  const quorin::testsupport::Deadline deadline(limitMs);
  const auto msLeft = [&] { return deadline.msLeft(); };
  if (interruptAfter) {
    // Counted from the output that shows the run under way, not from the
    // start: a slow start must not meet the interrupt before the
    // interpreter can take it.
    while (child->out().find(*interruptAfter) == std::string::npos && msLeft() > 0) {
      const std::size_t before = child->out().size();
      child->readOut(before + 1, msLeft());
      if (child->out().size() == before) break;  // the output has ended
    }
    if (child->out().find(*interruptAfter) != std::string::npos &&
        (interruptDelayMs == 0 || !child->readToEnd(std::min(interruptDelayMs, msLeft()))))
      child->signal(SIGINT);
  }
  const bool ended = child->readToEnd(msLeft());
  Outcome o;
  o.status = child->waitStatus(ended ? limitMs : 0);
  o.timedOut = child->killed();
  o.signal = child->endingSignal();
  o.out = child->out();
  o.err = child->err();
  return o;
}

std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void removeTree(const std::string& dir) {
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") ::unlink((dir + "/" + n).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

// Reports one stream's difference; returns whether the two agree.
bool compare(const char* what, const std::string& expected, const std::string& actual) {
  if (expected == actual) return true;
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  std::cout << "  " << what << " differs (first difference at byte " << at << "):\n"
            << "    expected: " << quote(expected) << "\n"
            << "    actual:   " << quote(actual) << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool through = argc == 6 && std::string_view(argv[4]) == "--through";
  if (argc != 4 && !through) {
    std::cerr << "usage: quorin-e2e QUORIN QUORIN_ASM CASE [--through QUORIN_DEBUG]\n";
    return 2;
  }
  const std::string debugger = through ? absolute(argv[5]) : std::string();
  std::string quorin = absolute(argv[1]);
  std::string assembler = absolute(argv[2]);
  std::string casePath = absolute(argv[3]);

  bool ok = false;
  std::string text = readFile(casePath, ok);
  if (!ok) {
    std::cerr << casePath << ": cannot read the case\n";
    return 2;
  }
  Case c;
  try {
    c = parseCase(text);
  } catch (const CaseError& e) {
    std::cerr << casePath << ':' << e.line << ": " << e.message << '\n';
    return 2;
  }

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorin-e2e-XXXXXX";
  std::vector<char> dirBuf(pattern.begin(), pattern.end());
  dirBuf.push_back('\0');
  if (!::mkdtemp(dirBuf.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  std::string dir = dirBuf.data();
  std::string program = dir + "/" + kProgramName;

  if (c.programPath) {
    std::string path = *c.programPath;
    if (path.empty() || path[0] != '/') path = casePath.substr(0, casePath.rfind('/') + 1) + path;
    std::string bytes = readFile(path, ok);
    if (!ok || !writeFile(program, bytes)) {
      std::cout << casePath << ": cannot copy the program " << path << "\n";
      removeTree(dir);
      return 2;
    }
  } else {
    Outcome asmRun = runProcess({assembler, "-o", program, casePath}, dir, "/dev/null", 60, std::nullopt, 0);
    if (asmRun.status != 0) {
      std::cout << casePath << ": the case does not assemble (status " << asmRun.status << ")\n" << asmRun.err;
      removeTree(dir);
      return 2;
    }
  }

  std::string stdinPath = "/dev/null";
  if (c.stdinBytes) {
    stdinPath = dir + "/stdin";
    if (!writeFile(stdinPath, *c.stdinBytes)) {
      std::cerr << stdinPath << ": cannot write\n";
      removeTree(dir);
      return 2;
    }
  }

  std::vector<std::string> args{quorin};
  if (c.args) args.insert(args.end(), c.args->begin(), c.args->end());
  else args.push_back(kProgramName);
  // Through quorin-debug: the same program in batch mode, the report on
  // where it failed written to a file of its own, so that standard output,
  // standard error and the status must be quorin's to the byte. The usage
  // text of quorin's other command lines is quorin's alone.
  const std::string reportPath = dir + "/" + kReportName;
  if (through) {
    if (args.size() != 2) {
      std::cout << casePath << ": not a run of one program; skipped under quorin-debug\n";
      removeTree(dir);
      return kSkipped;
    }
    args = {debugger, "--batch", "--report", reportPath, "--", args[1]};
  }

  Outcome run = runProcess(args, dir, stdinPath, c.timeoutSeconds, c.interruptAfter, c.interruptDelayMs,
                           c.environment);
  std::string programBytes = readFile(program, ok);
  bool reported = false;
  const std::string report = through ? readFile(reportPath, reported) : std::string();
  removeTree(dir);

  bool pass = !run.timedOut && run.signal == 0;
  std::cout << casePath << ":\n";
  if (run.timedOut) std::cout << "  timed out after " << c.timeoutSeconds << " s and was killed\n";
  else if (run.signal != 0) std::cout << "  ended by signal " << run.signal << "\n";
  pass = compare("stdout", *c.stdoutBytes, run.out) && pass;
  pass = compare("stderr", *c.stderrBytes, run.err) && pass;
  if (run.status != *c.status) {
    std::cout << "  exit status differs: expected " << *c.status << ", actual " << run.status << "\n";
    pass = false;
  }
  if (through) {
    // A run that ends has no report; a run of the program that fails has
    // one, which begins with where it failed. (A file that does not open
    // fails before any run.)
    const bool opened = !c.args;
    if (run.status == 0 && !report.empty()) {
      std::cout << "  a report after a run that ended: " << quote(report) << "\n";
      pass = false;
    }
    if (run.status == 1 && opened && report.rfind(kReportStart, 0) != 0) {
      std::cout << "  no report on where the run failed: " << quote(report) << "\n";
      pass = false;
    }
  }
  if (!pass) {
    std::cout << "  program: " << quote(programBytes) << "\n  FAIL\n";
    return 1;
  }
  std::cout << "  ok\n";
  return 0;
}
