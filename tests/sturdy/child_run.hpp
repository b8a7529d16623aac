#pragma once
// Runs the real interpreter as a child process with a chosen standard
// input, standard output and memory limit, and collects what it wrote, how
// it ended and how much memory it used at its peak.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace quorin::sturdy {

// Whether this test program, and so the interpreter of the same build, runs
// under AddressSanitizer, which reserves far more address space than any
// memory limit that these tests set.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

using testsupport::OutputTo;

struct RunOptions {
  std::vector<std::string> args;              // the interpreter's arguments
  std::string stdinPath = "/dev/null";        // standard input, opened for reading
  bool stdinClosed = false;                   // or no standard input at all
  int stdinFd = -1;                           // or a copy of this descriptor
  OutputTo out = OutputTo::Pipe;
  bool errorIntoOutput = false;               // standard error into standard output's pipe
  bool ignoreBrokenPipe = false;              // SIGPIPE ignored: a write to a pipe with no reader fails
  std::optional<std::size_t> memoryLimit;     // RLIMIT_AS in bytes
  std::optional<std::size_t> stackLimit;      // RLIMIT_STACK in bytes
  std::optional<std::size_t> openFileLimit;   // RLIMIT_NOFILE
  std::vector<std::string> extraEnvironment;  // NAME=VALUE entries added
  int safetySeconds = 240;                    // killed after this: a hang, not a timing check
  // Called once the child runs and before anything it writes is read: a
  // test drives the child from here (a slow reader, signals).
  std::function<void(testsupport::ChildProcess& child)> whileRunning;
};

struct RunResult {
  int status = -1;         // exit status, or -1 when ended by a signal
  int signal = 0;          // the ending signal, if any
  bool hung = false;       // still running after safetySeconds
  std::string out;
  std::string err;
  long peakRssKb = 0;      // the child's ru_maxrss
};

// The interpreter under test, from the build.
std::string interpreterPath();

RunResult runInterpreter(const RunOptions& options);

// A fresh directory under $TMPDIR (or /tmp), removed with its files at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, std::string_view bytes);

// The program bytes of assembler text; fails the calling test on an error.
std::string assembled(std::string_view text);

// The description of standard output when it is not a terminal.
std::string stdoutDescription();

}  // namespace quorin::sturdy
