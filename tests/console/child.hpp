#pragma once
// Runs the real interpreter as a child process, with standard input from a
// descriptor and output into pipes, or with all three at a pseudo-terminal,
// and watches what it writes with bounded waits.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/messages.hpp"

namespace quorin::testing {

// The two input instructions, each with the action that its end-of-input
// and refused-read failures name.
struct InputInstruction {
  const char* instruction;
  std::string_view action;
};
inline constexpr InputInstruction kInputInstructions[] = {{"ReadChar", msg::kActionGetChar},
                                                          {"ReadNum", msg::kActionGetLine}};


// The interpreter under test; its path comes from the build.
std::string interpreterPath();

// A directory of its own holding one assembled program, removed at the end.
class ProgramFile {
 public:
  explicit ProgramFile(std::string_view assembly);
  ~ProgramFile();
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

struct StartOptions {
  std::string argv0;             // the name the interpreter is started by
  bool ignoreInterrupt = false;  // start it with the interrupt ignored
};

class Child {
 public:
  // Standard input from `stdinFd` (which the child gets a copy of),
  // standard output and standard error into two pipes.
  static Child withPipes(const std::string& program, int stdinFd, const StartOptions& options);
  // All three standard streams at a new pseudo-terminal, with echo and the
  // translation of line feeds on output turned off; the terminal's interrupt
  // character is ^C and its end-of-input character ^D.
  static Child atTerminal(const std::string& program, const StartOptions& options);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();  // kills the child if it still runs

  // Appends what arrives on standard output (at a terminal: on the
  // terminal) until `text` has the length `size` or more, the stream ends,
  // or `limitMs` milliseconds pass.
  void readOut(std::size_t size, int limitMs);
  // Reads both streams until both end or `limitMs` passes.
  void readToEnd(int limitMs);
  // Sends bytes to the terminal (at a terminal only).
  void type(std::string_view bytes);

  // Whether the child has ended, without waiting.
  bool running();
  // Waits up to `limitMs` for the end; the exit status, or -1 if the child
  // was ended by a signal or did not end in time (it is then killed).
  int waitStatus(int limitMs);

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  Child() = default;
  pid_t pid_ = -1;
  int outFd_ = -1;  // standard output's pipe, or the terminal's master side
  int errFd_ = -1;  // standard error's pipe; -1 at a terminal
  bool reaped_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
};

// A pipe whose writer the test holds, to feed a child's standard input.
struct HeldPipe {
  int read = -1;
  int write = -1;
  HeldPipe();
  ~HeldPipe();
  void send(std::string_view bytes);
  void closeReader();
  void closeWriter();
};

}  // namespace quorin::testing
