#pragma once
// A debugging session: the program run on the machine's stepping loop,
// with the same output, failures and moments as under quorin, stopped and
// inspected between instructions, traced, or run through and reported on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "expression.hpp"
#include "history.hpp"
#include "input_log.hpp"
#include "program_text.hpp"
#include "vm/machine.hpp"

namespace quorin::debugger {

enum class Mode : std::uint8_t {
  Interactive,  // commands typed at the terminal
  Commands,     // commands read from a file
  Batch,        // run through; on a failure, the report
  Trace,        // run through, writing each instruction performed
};

// Where the debugger's commands come from: the terminal or a command file,
// never the program's standard input.
class CommandSource {
 public:
  virtual ~CommandSource() = default;
  enum class Read : std::uint8_t {
    Line,         // a line, without its line feed
    End,          // no more lines
    Interrupted,  // the interrupt key (the line begun is dropped; `interrupted` cleared)
    TooLong,      // a line longer than kCommandLineMost bytes, skipped to its end
    Failed,       // the read was refused; errno says why
  };
  // Shows `prompt` (unless the source echoes nothing of its own) and reads
  // the next line.
  virtual Read readLine(std::string_view prompt, std::string& line, volatile int& interrupted) = 0;
  // Whether each line read is shown after the prompt (a command file).
  virtual bool echoes() const = 0;
};

// Lines read from a descriptor: a command file, or the terminal as it is
// without line editing. A line is held up to kCommandLineMost bytes; the
// rest of a longer one is read and dropped, so that no input grows the
// memory held.
class DescriptorCommands final : public CommandSource {
 public:
  DescriptorCommands(int fd, bool echo) : fd_(fd), echo_(echo) {}
  Read readLine(std::string_view prompt, std::string& line, volatile int& interrupted) override;
  bool echoes() const override { return echo_; }

 private:
  int fd_;
  bool echo_;
  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no line feed
  bool skipping_ = false;    // dropping the rest of a line too long
};

struct SessionOptions {
  Mode mode = Mode::Interactive;
  std::string programPath;
  int reportFd = 2;          // the failure report's destination (batch)
  int traceFd = 2;           // the trace's destination
  std::string reportName;    // their names in a message: the file, or ""
  std::string traceName;     // for standard error
  std::string commandsName;  // the command file's name, or the terminal's
  bool mapHint = false;      // a report without a map says how to make one
  std::uint64_t traceLimit = 0;  // 0: no limit
  // The program's input file (-i), read from its beginning by every run.
  std::optional<std::string> inputPath;
  // Silences the program's standard output (true) and gives it back
  // (false), for a run made again to go back in time, which must not write
  // again what was written; the front end's, as it knows the streams. None:
  // a run made again writes its output again.
  void (*silenceOutput)(bool silent) = nullptr;
};

class Session {
 public:
  Session(SessionOptions options, ProgramText& text, std::unique_ptr<CommandSource> commands);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the session to its end; the exit status.
  int run();

  // The stepping loop's hook: before each instruction.
  void before(VMState& s);

  // Set by the interrupt handler.
  static volatile int interrupted;

 private:
  enum class Action : std::uint8_t { Resume, Run, Quit };
  enum class Resume : std::uint8_t { Continue, Step, Next, Finish, Start };
  enum class Outcome : std::uint8_t { Ended, Failed, Restart, Quit, Stopped };
  struct Breakpoint {
    int number;
    std::uint32_t position;
    std::shared_ptr<Expression> condition;  // stop only when it holds
  };
  struct Watch {
    int number;
    std::uint64_t address;
    bool seen = false;
    Value last{0};
    std::shared_ptr<Expression> condition;
  };
  struct Display {
    int number;
    std::shared_ptr<Expression> expression;
  };
  // A run made again from its recorded input, up to a step; a scan first
  // looks for the step to go back to (the last one at the depth of the
  // start or above, or the last breakpoint or watch hit) before `target`.
  struct Replay {
    enum class Scan : std::uint8_t { None, Next, Continue };
    std::uint64_t target;
    Scan scan = Scan::None;
    std::size_t depth = 0;
    std::uint64_t found = 0;
  };

  Outcome runOnce();
  void reset();
  Action commandLoop(bool paused);
  // One command line; sets `action` when it resumes, runs or quits.
  bool perform(const std::string& line, bool paused, Action& action);

  void say(const std::string& text) const;
  // False when the report could not be written (errno says why).
  bool reportFailure(const FatalError& e, int fd) const;
  std::string meaning(const FatalError& e, std::uint32_t position) const;
  std::string undefinedLabelMeaning(std::uint32_t position) const;
  std::string madeByLine(const Origin& o) const;
  std::string stackCheckLine(std::uint32_t position) const;
  std::string placeLine(std::uint32_t position) const;
  std::string stackText(std::size_t most) const;
  std::string callsText() const;
  std::string heapText(std::uint64_t from, std::optional<std::uint64_t> to) const;
  std::string listText(std::uint32_t around) const;
  std::string traceLine(const VMState& s, std::uint32_t position) const;
  std::optional<std::uint32_t> positionOf(const std::string& where, std::string& error) const;
  void releaseWatches();

  // Going back: a run made again up to an earlier step.
  bool goBack(Replay replay);
  std::uint64_t currentStep() const;
  void muteOutput();
  void unmuteOutput();
  bool holds(const std::shared_ptr<Expression>& condition, const VMState& s) const;
  std::string valueText(const Expression& e, const VMState& s) const;
  std::string stopText(const VMState& s, std::uint32_t position) const;
  // Before a ReadChar or ReadNum that would wait for its input: waits here,
  // where the interrupt key stops the run before the instruction, the
  // machine as it was, and says where the program waits.
  void awaitProgramInput(const VMState& s, std::uint32_t position);
  // Ends the program's unfinished line when its output shares the screen
  // with the debugger's, so that the debugger's line starts a line.
  void startOwnLine() const;
  bool sharesScreen_ = false;
  std::string stackTop(const VMState& s) const;
  std::string sourceText(std::uint32_t position) const;
  std::optional<Named> named(const std::string& name) const;
  // " (NAME)" for a cell that the map names, else "".
  std::string cellName(std::uint64_t address) const;
  // A heap cell given by its number or its name; nothing and a message.
  std::optional<std::uint64_t> cellOf(const std::string& word, std::string& error) const;
  // The commands of going back, looking at expressions and the trace; false
  // when `command` is none of them.
  bool performMore(const std::string& command, const std::vector<std::string>& words, const std::string& line,
                   bool paused, Action& action, bool& resumes);

  SessionOptions options_;
  ProgramText& text_;
  std::unique_ptr<CommandSource> commands_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<VMState> state_;
  InputLog& input_;
  History history_;
  bool started_ = false;
  int runs_ = 0;
  bool paused_ = false;
  std::optional<int> lastStatus_;
  // The debugger's own status, when it ends for a reason of its own: a
  // trace or report it could not write, commands it could not read.
  std::optional<int> ownStatus_;
  std::vector<Breakpoint> breakpoints_;
  std::vector<Watch> watches_;
  int nextNumber_ = 1;
  Resume resume_ = Resume::Continue;
  std::uint64_t count_ = 0;
  std::size_t depth_ = 0;
  std::uint64_t traced_ = 0;
  std::uint32_t previous_ = 0;
  bool performedAny_ = false;
  std::string lastRepeatable_;
  // `start`: the run stops before its first instruction (again after a
  // restart that `start` asked for).
  bool pendingStart_ = false;
  bool restartStart_ = false;

  std::vector<Display> displays_;
  bool tracing_ = false;
  std::optional<Replay> replay_;
  // The furthest step that this run (made again or not) has come to: the
  // output of the steps before it has been written already.
  std::uint64_t highWater_ = 0;
  // The step at which the last run ended or failed (0: none).
  std::uint64_t endStep_ = 0;
  bool muted_ = false;
};

// Runs the stepping instantiation of the run loop (debug_loop.cpp).
void runStepping(VMState& s, Session& session);

}  // namespace quorin::debugger
