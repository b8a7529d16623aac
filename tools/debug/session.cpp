/*
 * Runs the program under the debugger's control and turns the way each run ends into a message and
 * an exit status. runOnce builds a fresh machine and starts the stepping loop, which calls before
 * ahead of each instruction; before traces, goes on, or stops in commandLoop. To leave a run early
 * the hook throws, and runOnce turns the exception into an Outcome that run acts on. Going back in
 * time is a new run on the recorded input, kept silent until it reaches steps not performed
 * before. That rests on the step count in history_ and on highWater_.
 */
#include "session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/framed.hpp"
#include "base/messages.hpp"
#include "console/input.hpp"
#include "console/output.hpp"
#include "debug_messages.hpp"
#include "front/tokeniser.hpp"
#include "session_util.hpp"
#include "values.hpp"

namespace quorin::debugger {

// Volatile because the handler can change it between any two reads. The code that acts on it sets
// it back to 0, so that one key press does not stop the run twice.
volatile int Session::interrupted = 0;

namespace {

// Thrown from the hook to leave the run: a new run, the end of the session,
// or the trace's limit.
struct RestartRun {};
struct QuitSession {};
struct TraceLimit {};
// Thrown when the trace cannot be written: the run ends there.
struct TraceLost {
  // The errno of the failed write, copied at the throw because the flush in the handler may change
  // errno before the message is made.
  int error;
};

std::string nameOf(const std::string& file) { return file.empty() ? std::string(msg::kStandardError) : file; }

}  // namespace

Session::Session(SessionOptions options, ProgramText& text, std::unique_ptr<CommandSource> commands)
    : options_(std::move(options)), text_(text), commands_(std::move(commands)), input_(InputLog::install()) {
  // The program's output and the debugger's lines on one screen (or in one
  // file): the debugger's start a line of their own.
  struct stat out {};
  struct stat err {};
  // Two descriptors lead to the same file when device and inode both agree. If either fstat fails,
  // the answer is false and no extra line feeds are written.
  sharesScreen_ = (options_.mode == Mode::Interactive || options_.mode == Mode::Commands) &&
                  ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
                  out.st_ino == err.st_ino;
}

// The watches hold references to values of the machine, so they are released first; state_ was
// built on *program_ and goes before it.
Session::~Session() {
  releaseWatches();
  state_.reset();
  program_.reset();
}

void Session::releaseWatches() {
  for (Watch& w : watches_) {
    if (w.seen) release(w.last);
    // With `seen` cleared, the next run takes the cell's first value as its starting point and
    // does not compare it with one from the run before.
    w.seen = false;
  }
}

void Session::say(const std::string& text) const {
  startOwnLine();
  writeTo(STDERR_FILENO, text);
}

void Session::startOwnLine() const {
  if (sharesScreen_ && takeUnfinishedOutputLine()) writeTo(STDERR_FILENO, "\n");
}

void Session::awaitProgramInput(const VMState& s, std::uint32_t position) {
  // A replay takes its input from the record, so it has nothing to wait for.
  if (replay_ || position >= text_.count()) return;
  const Opcode op = text_.op(position);
  if (op != Opcode::ReadChar && op != Opcode::ReadNum) return;
  for (;;) {
    const InputWindow w = standardInputWindow();
    // Input already in the window, or a next read that does not go to the descriptor, cannot
    // block, so the instruction may run at once.
    if (w.next != w.end || !input_.readsTheDescriptorNext()) return;
    if (awaitInput(STDIN_FILENO, interrupted)) {
      // A line typed at the terminal ends the screen's line as it is echoed.
      if (sharesScreen_ && ::isatty(STDIN_FILENO)) (void)takeUnfinishedOutputLine();
      return;
    }
    interrupted = 0;
    say(std::string(msg::kInterruptedWaiting) + stopText(s, position));
    // The interrupt ends a step, next or finish under way; a command given at the prompt may set a
    // new one.
    resume_ = Resume::Continue;
    switch (commandLoop(true)) {
      // Leaves only the switch: the loop goes round and waits for the input again, since the
      // instruction has still not run.
      case Action::Resume: break;
      case Action::Run: throw RestartRun{};
      case Action::Quit: throw QuitSession{};
    }
  }
}

void Session::reset() {
  releaseWatches();
  state_.reset();
  program_ = std::make_unique<Program>(std::make_unique<Tokeniser>(std::string(text_.bytes())));
  state_ = std::make_unique<VMState>(*program_);
  traced_ = 0;
  history_.startRun();
  performedAny_ = false;
  started_ = true;
}

Session::Outcome Session::runOnce() {
  // A run after the first reads the input file from its beginning again;
  // a run made again reads what the run before it read.
  if (replay_) {
    input_.startReplay();
    // A highWater_ of 1 means that no step has been performed yet, so there is no earlier output
    // to hide.
    if (highWater_ > 1) muteOutput();
  } else {
    unmuteOutput();
    highWater_ = 0;
  }
  // The first run uses standard input as it was given; later fresh runs put a newly opened
  // descriptor in its place, which starts at offset 0.
  if (options_.inputPath && runs_ > 0 && !replay_) {
    int fd;
    do {
      fd = ::open(options_.inputPath->c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    } else {
      say(std::string(msg::kCannotOpen) + *options_.inputPath + ": " + std::strerror(errno) + msg::kInputGoesOn);
    }
  }
  ++runs_;
  if (!replay_) input_.startFresh();
  endStep_ = 0;
  reset();
  try {
    // As under quorin, position 0 is decoded before the run starts.
    program_->decodeAt(0);
    runStepping(*state_, *this);
    flushOut();
  } catch (const FatalError& e) {
    // Flushed before the message, so that the program's output comes ahead of it, and before
    // unmuteOutput, so that output repeated by a replay stays hidden.
    flushOutQuietly();
    unmuteOutput();
    endStep_ = history_.steps();
    writeStandardError(framedFatal(e));
    const bool through = options_.mode == Mode::Batch || options_.mode == Mode::Trace;
    // The report is attempted in every mode, but a failed write changes the exit status only in
    // batch and trace mode.
    if (!reportFailure(e, through ? options_.reportFd : STDERR_FILENO) && through) {
      say(std::string(msg::kCannotWriteReport) + nameOf(options_.reportName) + ": " + std::strerror(errno) + "\n");
      ownStatus_ = kStatusUsage;
    }
    lastStatus_ = 1;
    if (options_.mode == Mode::Interactive || options_.mode == Mode::Commands)
      say(std::string(msg::kFailedAt) + std::to_string(state_->pcounter) + msg::kStatusOne);
    return Outcome::Failed;
  } catch (const RestartRun&) {
    return Outcome::Restart;
  } catch (const QuitSession&) {
    return Outcome::Quit;
  } catch (const TraceLimit&) {
    flushOutQuietly();
    if (!writeTo(options_.traceFd, std::string(msg::kTraceLimit) + std::to_string(options_.traceLimit) +
                                       msg::kTraceLimitBefore + std::to_string(state_->pcounter) + "\n")) {
      say(std::string(msg::kCannotWriteTrace) + nameOf(options_.traceName) + ": " + std::strerror(errno) + "\n");
      ownStatus_ = kStatusUsage;
    }
    return Outcome::Stopped;
  } catch (const TraceLost& lost) {
    flushOutQuietly();
    say(std::string(msg::kCannotWriteTrace) + nameOf(options_.traceName) + ": " + std::strerror(lost.error) + "\n");
    ownStatus_ = kStatusUsage;
    return Outcome::Stopped;
  } catch (const std::bad_alloc&) {
    // Nothing more can be relied on to allocate, so the process ends here. _exit runs no
    // destructors or exit handlers, which is why the output is flushed first.
    flushOutQuietly();
    writeFramedOutOfMemory();
    ::_exit(1);
  }
  lastStatus_ = 0;
  unmuteOutput();
  // The end counts as one step past the last. With steps() at 5, a failure gives an endStep_ of 5
  // and a normal end gives 6.
  endStep_ = history_.steps() + 1;
  if (options_.mode == Mode::Interactive || options_.mode == Mode::Commands)
    say(std::string(msg::kEndedAt) + std::to_string(state_->pcounter) + msg::kStatusZero);
  return Outcome::Ended;
}

// Batch and trace make a single run; the other modes alternate between the prompt and runs until a
// quit. In both, ownStatus_ takes precedence over the program's status.
int Session::run() {
  if (options_.mode == Mode::Batch || options_.mode == Mode::Trace) {
    const Outcome o = runOnce();
    if (ownStatus_) return *ownStatus_;
    switch (o) {
      case Outcome::Ended: return 0;
      case Outcome::Failed: return 1;
      default: return kStatusStopped;
    }
  }
  for (;;) {
    const Action a = commandLoop(false);
    if (a != Action::Run) break;
    Outcome o;
    // A restart thrown from inside a run goes straight into the next run without a prompt between
    // them, and restartStart_ carries over whether that run stops before its first instruction.
    do {
      resume_ = Resume::Continue;
      if (pendingStart_) {
        resume_ = Resume::Start;
        pendingStart_ = false;
      }
      o = runOnce();
      if (o == Outcome::Restart) pendingStart_ = restartStart_;
    } while (o == Outcome::Restart);
    if (o == Outcome::Quit) break;
  }
  if (ownStatus_) return *ownStatus_;
  // When no run has ended or failed, lastStatus_ is empty and the status is 0.
  return lastStatus_.value_or(0);
}

void Session::before(VMState& s) {
  // Has to come first: the step number read below is the one for the instruction about to run.
  history_.before(s, text_, input_);
  const std::uint32_t position = s.pcounter;
  const std::uint64_t step = history_.steps();
  if (options_.mode == Mode::Trace) {
    // Tested before counting: with a limit of 3, the fourth call finds traced_ at 3 and throws, so
    // three lines are written and the fourth instruction does not run.
    if (options_.traceLimit != 0 && traced_ == options_.traceLimit) throw TraceLimit{};
    ++traced_;
    if (!writeTo(options_.traceFd, traceLine(s, position))) throw TraceLost{errno};
    return;
  }
  if (options_.mode == Mode::Batch) return;
  // With highWater_ at 8, steps 1 to 7 have been performed already and stay silent; step 8 is
  // about to run for the first time, so its output must show.
  if (muted_ && step >= highWater_) unmuteOutput();
  if (!replay_ && step > highWater_) highWater_ = step;

  std::string why;
  bool stop = false;
  bool hit = false;
  if (interrupted) {
    interrupted = 0;
    why += msg::kInterruptedStop;
    stop = true;
    // The interrupt abandons a replay and stops at the step it has reached.
    replay_.reset();
  }
  for (Watch& w : watches_) {
    // The value retrieved is owned here: each path below either keeps it in w.last or releases it.
    const Value now = s.memory.retrieve(Value::small(static_cast<std::int64_t>(w.address)));
    if (!w.seen) {
      w.last = now;
      w.seen = true;
      continue;
    }
    if (now.bits == w.last.bits) {
      release(now);
      continue;
    }
    const bool met = holds(w.condition, s);
    if (met)
      why += std::string(msg::kWatchWord) + std::to_string(w.number) + msg::kWatchCell + std::to_string(w.address) +
             cellName(w.address) +
             msg::kWatchChanged + describeCell(w.last) + msg::kWatchTo + describeCell(now) +
             (performedAny_ ? msg::kWatchBy + placeLine(previous_) : std::string()) + "\n";
    // The new value is kept even when the condition did not hold, so that the next change is
    // measured from here.
    release(w.last);
    w.last = now;
    hit = hit || met;
  }
  for (const Breakpoint& b : breakpoints_) {
    if (b.position == position && holds(b.condition, s)) {
      why += std::string(msg::kBreakpointWord) + std::to_string(b.number) + ", ";
      hit = true;
    }
  }
  // Set after the watches are checked, because their message names the instruction just performed,
  // which previous_ still holds until now.
  previous_ = position;
  performedAny_ = true;
  if (replay_ && !stop) {
    if (step < replay_->target) {
      // Each later match overwrites `found`, so at the target it holds the last one; 0 means none.
      if (replay_->scan == Replay::Scan::Next && s.callstack.size() <= replay_->depth) replay_->found = step;
      if (replay_->scan == Replay::Scan::Continue && hit) replay_->found = step;
      return;
    }
    if (replay_->scan != Replay::Scan::None) {
      // The scan has come back to where it began: now to the step it found.
      if (replay_->found == 0) say(std::string(msg::kBackToTheStart));
      // The second replay has no scan, only a target: a `found` of 12 runs again up to step 12,
      // and 0 becomes step 1.
      replay_ = Replay{std::max<std::uint64_t>(replay_->found, 1)};
      throw RestartRun{};
    }
    replay_.reset();
    stop = true;
  } else {
    stop = stop || hit;
    switch (resume_) {
      case Resume::Continue: break;
      case Resume::Start: stop = true; break;
      case Resume::Step:
        // A count_ of 3 goes to 2, 1 and 0, so the stop comes at the third instruction from here.
        if (--count_ == 0) stop = true;
        break;
      case Resume::Next:
        // The depth is tested first, so instructions inside a deeper call do not use up the count.
        if (s.callstack.size() <= depth_ && --count_ == 0) stop = true;
        break;
      case Resume::Finish:
        // Strictly less: from a depth of 2 the run stops once the call stack is down to 1, after
        // the return.
        if (s.callstack.size() < depth_) stop = true;
        break;
    }
  }
  if (!stop) {
    if (tracing_) say(traceLine(s, position));
    awaitProgramInput(s, position);
    return;
  }
  say(why + stopText(s, position));
  resume_ = Resume::Continue;
  switch (commandLoop(true)) {
    case Action::Resume:
      if (tracing_) say(traceLine(s, position));
      awaitProgramInput(s, position);
      return;
    case Action::Run: throw RestartRun{};
    case Action::Quit: throw QuitSession{};
  }
}

Session::Action Session::commandLoop(bool paused) {
  paused_ = paused;
  std::string line;
  for (;;) {
    startOwnLine();
    const CommandSource::Read read = commands_->readLine(msg::kPrompt, line, interrupted);
    if (read == CommandSource::Read::Interrupted) {
      say("\n");
      // A command file cannot be told what to do next: the interrupt ends
      // the session, as it ends quorin.
      if (!commands_->echoes()) continue;
      say(std::string(msg::kCommandsInterrupted));
      ownStatus_ = kInterruptStatus;
      return Action::Quit;
    }
    if (read == CommandSource::Read::End) {
      say("\n");
      return Action::Quit;
    }
    if (read == CommandSource::Read::Failed) {
      // Copied at once, because the writes in say may change errno.
      const int error = errno;
      say("\n");
      say(std::string(msg::kCannotReadCommands) + options_.commandsName + ": " + std::strerror(error) + "\n");
      ownStatus_ = kStatusUsage;
      return Action::Quit;
    }
    if (read == CommandSource::Read::TooLong) {
      if (commands_->echoes()) say("\n");
      say(std::string(msg::kLineTooLong));
      continue;
    }
    if (commands_->echoes()) say(line + "\n");
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) {
      // An empty line at the terminal repeats the last step; in a command
      // file it is only a blank line.
      if (commands_->echoes() || lastRepeatable_.empty()) continue;
      // The remembered line takes the place of the empty one and is performed as if it had been
      // typed.
      line = lastRepeatable_;
    } else if (words[0][0] == '#') {
      continue;
    }
    Action action = Action::Resume;
    // False means that the command left the run where it is, and the prompt comes again.
    if (perform(line, paused, action)) return action;
  }
}

}  // namespace quorin::debugger
