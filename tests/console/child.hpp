#pragma once
// Runs the real interpreter as a child process, with standard input from a
// descriptor and output into pipes, or with all three at a pseudo-terminal,
// and watches what it writes with bounded waits.
#include <string>
#include <string_view>

#include "base/messages.hpp"
#include "child_process.hpp"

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

// The interpreter as a child process (tests/support/child_process.hpp).
class Child : public testsupport::ChildProcess {
 public:
  // Standard input from `stdinFd` (which the child gets a copy of),
  // standard output and standard error into two pipes.
  static Child withPipes(const std::string& program, int stdinFd, const StartOptions& options);
  // All three standard streams at a new pseudo-terminal, with echo and the
  // translation of line feeds on output turned off; the terminal's interrupt
  // character is ^C and its end-of-input character ^D.
  static Child atTerminal(const std::string& program, const StartOptions& options);

 private:
  explicit Child(const testsupport::ChildSetup& setup) : ChildProcess(setup) {}
};

using testsupport::HeldPipe;

}  // namespace quorin::testing
