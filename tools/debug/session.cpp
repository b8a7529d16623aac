/*
 * Runs the program under the debugger's control. run() either performs one run straight through or
 * alternates between commandLoop() and runOnce(); each run gets a fresh program and machine from
 * reset(). During a run, before() is called ahead of an instruction and decides whether to trace
 * it, stop at it or let it go; a stop opens commandLoop() from inside the run. Commands that
 * abandon the run leave by an exception, which runOnce() turns into an outcome. The machine stays
 * after a run ends or fails, so it can still be examined at the prompt.
 */
#include "session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <sstream>

#include "base/framed.hpp"
#include "base/messages.hpp"
#include "console/input.hpp"
#include "console/output.hpp"
#include "debug_messages.hpp"
#include "front/tokeniser.hpp"
#include "values.hpp"

namespace quorin::debugger {

// Set to 1 by the SIGINT handler, and set back to 0 by whichever takes the interrupt: before()
// during a run, or readLine() at the prompt.
volatile int Session::interrupted = 0;

namespace {

// Thrown from the hook to leave the run: a new run, the end of the session,
// or the trace's limit.
struct RestartRun {};
struct QuitSession {};
struct TraceLimit {};

// Goes on after partial writes and interrupted calls. Any other error drops the rest of the text
// silently, so failing to write does not end the run.
void writeTo(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole word must be a decimal number: "12x", "-1", an empty word and a number beyond 64 bits
// all give nothing. Callers rely on this to refuse a missing argument.
std::optional<std::uint64_t> numberOf(const std::string& word) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

// The command that a word names: its full name, or a prefix of one that
// no other command shares, or one of the short names.
std::string commandNamed(const std::string& word) {
  // Full names and short names are tried over the whole table first, so an exact match wins even
  // when it is also the start of another command.
  for (const CommandName& c : kCommands)
    if (word == c.name || (!c.alias.empty() && word == c.alias)) return std::string(c.name);
  std::string found;
  for (const CommandName& c : kCommands) {
    if (c.name.substr(0, word.size()) == word) {
      // A second match makes the prefix ambiguous and gives an empty name. With start and stack in
      // the table, "sta" gives nothing unless it is itself a short name.
      if (!found.empty()) return {};
      found = c.name;
    }
  }
  return found;
}

// The edit distance of two short names, for "did you mean".
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: before step i it holds the distances from the first i-1
  // characters of `a` to each prefix of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is saved before it is overwritten, since the next column needs it as its
      // diagonal. "lop" and "loop" end at distance 1.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// A heap cell's value; reading a cell never stored is what fails with
// "index too large".
std::string describeCell(Value v) {
  if (!v.isSmall() && v.cell()->kind == CellKind::Failure &&
      static_cast<const FailureCell*>(v.cell())->fault == Fault::IndexTooLarge)
    return std::string(msg::kNotStoredShort);
  return describe(v);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Waits until `fd` has input, or until an interrupt: false when one has
// arrived, before the wait began too (the interrupt is blocked while the flag
// is looked at and taken back only inside ppoll, so that a key pressed just
// as the prompt is written is not left waiting for the next input).
bool awaitInput(int fd, volatile int& interruptFlag) {
  sigset_t interrupt;
  sigset_t before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt, &before);
  bool input = true;
  for (;;) {
    // Looked at while SIGINT is blocked, so no interrupt can slip in between this check and the
    // wait.
    if (interruptFlag) {
      input = false;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    // An interrupted wait goes round again to look at the flag, as the signal may have been
    // another one. Other errors count as input, which leaves it to the read that follows to meet
    // them.
    if (::ppoll(&p, 1, nullptr, &before) >= 0 || errno != EINTR) break;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return input;
}

}  // namespace

// One read may bring several lines; the rest wait in `buffer_` for later calls. A line that is
// already complete is returned without waiting and without looking at the interrupt flag.
CommandSource::Read CommandSource::readLine(std::string& line, volatile int& interruptFlag) {
  for (;;) {
    const std::size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::Line;
    }
    if (!awaitInput(fd_, interruptFlag)) {
      interruptFlag = 0;
      // An interrupt throws away the half-typed line and anything else not yet used.
      buffer_.clear();
      return Read::Interrupted;
    }
    char block[512];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
      buffer_.append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A read cut short by a signal other than the interrupt is simply repeated.
      if (!interruptFlag) continue;
      interruptFlag = 0;
      buffer_.clear();
      return Read::Interrupted;
    }
    // Text after the last newline still counts as a line: "step\nstack" gives "step", then
    // "stack", and only the next call reports the end.
    if (buffer_.empty()) return Read::End;
    line = buffer_;
    buffer_.clear();
    return Read::Line;
  }
}

Session::Session(SessionOptions options, ProgramText& text, std::unique_ptr<CommandSource> commands)
    : options_(std::move(options)), text_(text), commands_(std::move(commands)) {}

// The values held by watches are given back while the machine still exists, and the machine goes
// before the program it was built on.
Session::~Session() {
  releaseWatches();
  state_.reset();
  program_.reset();
}

// A watch owns `last` only while `seen` is true. Clearing the flag prevents a second release and
// makes the next before() take a new starting value.
void Session::releaseWatches() {
  for (Watch& w : watches_) {
    if (w.seen) release(w.last);
    w.seen = false;
  }
}

void Session::say(const std::string& text) const { writeTo(STDERR_FILENO, text); }

// Watches and breakpoints survive into the new run, but watched values belong to the old machine
// and are released before it goes. The old state is also dropped before the program it refers to
// is replaced.
void Session::reset() {
  releaseWatches();
  state_.reset();
  program_ = std::make_unique<Program>(std::make_unique<Tokeniser>(std::string(text_.bytes())));
  state_ = std::make_unique<VMState>(*program_);
  traced_ = 0;
  performedAny_ = false;
  started_ = true;
}

Session::Outcome Session::runOnce() {
  // A run after the first reads the input file from its beginning again.
  if (options_.inputPath && runs_ > 0) {
    // The first run uses the standard input that was set up at start-up. Later runs open the file
    // anew, because the previous run has moved its offset.
    int fd;
    do {
      fd = ::open(options_.inputPath->c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
      // Input that the earlier run had read ahead but not used would otherwise come before the
      // start of the file.
      discardInputBuffer();
    } else {
      // If the file cannot be opened again, the run goes on with the standard input as it stands.
      say(std::string(msg::kCannotOpen) + *options_.inputPath + ": " + std::strerror(errno) + msg::kInputGoesOn);
    }
  }
  ++runs_;
  reset();
  // The initial decoding is inside the try block, so a program that fails there is reported like
  // one that fails while running. reset() has already made the state that the report reads.
  try {
    // As under quorin, position 0 is decoded before the run starts.
    program_->decodeAt(0);
    runStepping(*state_, *this);
    // Pending output is flushed inside the try block, so that a FatalError from the flush is
    // handled as a failure of the run.
    flushOut();
  } catch (const FatalError& e) {
    // The program's own output goes out first, then the framed error, then the report, so each
    // appears in the order in which it arose.
    flushOutQuietly();
    writeStandardError(framedFatal(e));
    // A run straight through sends the report to its own descriptor and keeps it apart from the
    // program's error output; a session shows it on standard error.
    reportFailure(e, options_.mode == Mode::Batch || options_.mode == Mode::Trace ? options_.reportFd
                                                                                    : STDERR_FILENO);
    // Kept for run(), which returns it when the session ends. Restart, quit and the trace limit do
    // not change it.
    lastStatus_ = 1;
    if (options_.mode == Mode::Interactive || options_.mode == Mode::Commands)
      say(std::string(msg::kFailedAt) + std::to_string(state_->pcounter) + msg::kStatusOne);
    return Outcome::Failed;
  } catch (const RestartRun&) {
    return Outcome::Restart;
  } catch (const QuitSession&) {
    return Outcome::Quit;
  } catch (const TraceLimit&) {
    // A trace stopped at its limit is no failure, but output the program has already produced must
    // still appear.
    flushOutQuietly();
    writeTo(options_.traceFd, std::string(msg::kTraceLimit) + std::to_string(options_.traceLimit) +
                                  msg::kTraceLimitBefore + std::to_string(state_->pcounter) + "\n");
    return Outcome::Stopped;
  } catch (const std::bad_alloc&) {
    // Ends the process at once, without unwinding further or running destructors.
    flushOutQuietly();
    writeFramedOutOfMemory();
    ::_exit(1);
  }
  lastStatus_ = 0;
  if (options_.mode == Mode::Interactive || options_.mode == Mode::Commands)
    say(std::string(msg::kEndedAt) + std::to_string(state_->pcounter) + msg::kStatusZero);
  return Outcome::Ended;
}

int Session::run() {
  if (options_.mode == Mode::Batch || options_.mode == Mode::Trace) {
    switch (runOnce()) {
      case Outcome::Ended: return 0;
      case Outcome::Failed: return 1;
      default: return kStatusStopped;
    }
  }
  for (;;) {
    const Action a = commandLoop(false);
    // Before a run only Run and Quit can come back, since perform() refuses the resuming commands
    // while nothing is paused.
    if (a != Action::Run) break;
    Outcome o;
    do {
      // A fresh run must not inherit a step, next or finish left over from the one before.
      resume_ = Resume::Continue;
      if (pendingStart_) {
        resume_ = Resume::Start;
        pendingStart_ = false;
      }
      o = runOnce();
      // The wish to stop at the first instruction is carried over from the command that abandoned
      // the run, so "start" typed at a stop works as it does at the outer prompt.
      if (o == Outcome::Restart) pendingStart_ = restartStart_;
    } while (o == Outcome::Restart);
    if (o == Outcome::Quit) break;
  }
  // The status is that of the last run that ended or failed. A session left before any run got
  // that far gives 0.
  return lastStatus_.value_or(0);
}

// Returning lets the instruction at `pcounter` go ahead; throwing abandons the run. Watches,
// breakpoints and the resume mode are all examined before stopping, so one stop can give several
// reasons.
void Session::before(VMState& s) {
  const std::uint32_t position = s.pcounter;
  if (options_.mode == Mode::Trace) {
    // Checked before the line is written: a limit of 3 writes three lines and ends the run ahead
    // of the fourth instruction. A limit of 0 means none.
    if (options_.traceLimit != 0 && traced_ == options_.traceLimit) throw TraceLimit{};
    ++traced_;
    writeTo(options_.traceFd, traceLine(s, position));
    return;
  }
  if (options_.mode == Mode::Batch) return;

  std::string why;
  bool stop = false;
  if (interrupted) {
    interrupted = 0;
    why += msg::kInterruptedStop;
    stop = true;
  }
  for (Watch& w : watches_) {
    // The retrieved value must be released or kept. It is kept as `last` on the first look or
    // after a change, and released when nothing changed.
    const Value now = s.memory.retrieve(Value::small(static_cast<std::int64_t>(w.address)));
    // The first look only records the value, so a new run does not report a change against the
    // previous one.
    if (!w.seen) {
      w.last = now;
      w.seen = true;
      continue;
    }
    // Compares the representation, without working out or comparing the values themselves.
    if (now.bits == w.last.bits) {
      release(now);
      continue;
    }
    why += std::string(msg::kWatchWord) + std::to_string(w.number) + msg::kWatchCell + std::to_string(w.address) +
           msg::kWatchChanged + describeCell(w.last) + msg::kWatchTo + describeCell(now);
    // The change was made by the instruction performed since the last look, which is `previous_`.
    // Before the first instruction there is none to name.
    if (performedAny_) why += msg::kWatchBy + placeLine(previous_);
    why += "\n";
    release(w.last);
    w.last = now;
    stop = true;
  }
  for (const Breakpoint& b : breakpoints_) {
    if (b.position == position) {
      why += std::string(msg::kBreakpointWord) + std::to_string(b.number) + ", ";
      stop = true;
    }
  }
  // A step count goes down even when a watch or breakpoint has already asked for a stop at this
  // instruction.
  switch (resume_) {
    case Resume::Continue: break;
    case Resume::Start: stop = true; break;
    case Resume::Step:
      // "step 3" sets the count to 3; the next three calls take it to 2, 1 and 0, so the run stops
      // after three instructions.
      if (--count_ == 0) stop = true;
      break;
    case Resume::Next:
      // The depth is tested first, so instructions inside a deeper call do not use up the count.
      // Returning to a shallower level does count.
      if (s.callstack.size() <= depth_ && --count_ == 0) stop = true;
      break;
    case Resume::Finish:
      // Stops at the first instruction reached with fewer calls than when the command was given,
      // that is, after the current call has returned.
      if (s.callstack.size() < depth_) stop = true;
      break;
  }
  // Recorded before a possible stop, because this instruction is the one that runs next and the
  // next look may have to name it.
  previous_ = position;
  performedAny_ = true;
  if (!stop) return;
  say(why + placeLine(position) + "\n");
  // A stop cancels what remains of a step, next or finish; the command that resumes the run sets
  // the mode afresh.
  resume_ = Resume::Continue;
  switch (commandLoop(true)) {
    case Action::Resume: return;
    // The exception passes through the interpreter's loop up to runOnce(), since this call is
    // nested inside the run it gives up.
    case Action::Run: throw RestartRun{};
    case Action::Quit: throw QuitSession{};
  }
}

Session::Action Session::commandLoop(bool paused) {
  paused_ = paused;
  std::string line;
  for (;;) {
    say(std::string(msg::kPrompt));
    const CommandSource::Read read = commands_->readLine(line, interrupted);
    if (read == CommandSource::Read::Interrupted) {
      // An interrupt at the prompt only starts a new prompt; it neither resumes the run nor ends
      // the session.
      say("\n");
      continue;
    }
    if (read == CommandSource::Read::End) {
      say("\n");
      // The end of the commands acts as quit, even while a run is stopped in the middle.
      return Action::Quit;
    }
    // Lines from a source that echoes are shown after the prompt, so the output reads like a
    // session typed by hand.
    if (commands_->echoes()) say(line + "\n");
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      // An empty line at the terminal repeats the last step; in a command
      // file it is only a blank line.
      if (commands_->echoes() || lastRepeatable_.empty()) continue;
      line = lastRepeatable_;
    } else if (line[first] == '#') {
      continue;
    }
    Action action = Action::Resume;
    if (perform(line, paused, action)) return action;
  }
}

// Tries a position number first, then FILE:LINE, then a label name. On failure it returns nothing
// and leaves the text for the user in `error`.
std::optional<std::uint32_t> Session::positionOf(const std::string& where, std::string& error) const {
  if (const auto n = numberOf(where)) {
    if (*n >= text_.count()) {
      error = std::string(msg::kNoSuchPosition) + where + msg::kPositionsAre + std::to_string(text_.count()) + ")";
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(*n);
  }
  const std::size_t colon = where.rfind(':');
  // Only digits after the last colon make this a line reference; anything else is looked up as a
  // label.
  if (colon != std::string::npos && colon + 1 < where.size() && numberOf(where.substr(colon + 1))) {
    if (!text_.places()) {
      error = std::string(msg::kNoMapForLine);
      return std::nullopt;
    }
    const auto line = numberOf(where.substr(colon + 1));
    const auto at = text_.places()->firstPositionAt(where.substr(0, colon), static_cast<std::uint32_t>(*line));
    if (!at) error = std::string(msg::kNoCodeAtLine) + where;
    return at;
  }
  const auto label = text_.labelOfName(where);
  if (!label) {
    error = std::string(msg::kNoSuchLabel) + where;
    return std::nullopt;
  }
  const auto at = text_.definition(*label);
  if (!at) {
    error = std::string(msg::kLabelUndefined) + where;
    return std::nullopt;
  }
  // A transfer lands after the Label, which itself does nothing.
  if (*at + 1 >= text_.count()) return *at;
  // For a Label at position 7 this gives 8, the first instruction that a jump there reaches. A
  // Label at the very end has nothing after it, so its own position is used.
  return *at + 1;
}

// True leaves the command loop with `action` set; false means the command is finished or was
// refused, and the prompt returns.
bool Session::perform(const std::string& line, bool paused, Action& action) {
  const std::vector<std::string> words = wordsOf(line);
  const std::string command = commandNamed(words[0]);
  auto argument = [&](std::size_t k) { return k < words.size() ? words[k] : std::string(); };
  auto running = [&]() {
    if (!paused) say(std::string(msg::kNotRunning));
    return paused;
  };
  // Without an argument the count is 1. Zero is refused, because before() subtracts one before
  // comparing with 0 and would miss the stop.
  auto count = [&](std::uint64_t& n) {
    n = 1;
    if (words.size() < 2) return true;
    const auto v = numberOf(words[1]);
    if (!v || *v == 0) {
      say(std::string(msg::kBadCount) + words[1] + "\n");
      return false;
    }
    n = *v;
    return true;
  };

  if (command.empty()) {
    say(std::string(msg::kUnknownCommand) + words[0] + msg::kTryHelp);
    return false;
  }
  if (command == "run" || command == "start") {
    // Both flags are needed: `pendingStart_` serves a run begun from the outer prompt, and
    // `restartStart_` lets run() set it again after a paused run is abandoned.
    restartStart_ = command == "start";
    pendingStart_ = restartStart_;
    action = Action::Run;
    return true;
  }
  if (command == "quit") {
    action = Action::Quit;
    return true;
  }
  if (command == "help") {
    say(std::string(msg::kHelp));
    return false;
  }
  if (command == "continue" || command == "step" || command == "next" || command == "finish") {
    if (!running()) return false;
    // The whole line is kept with its count, so an empty line after "step 5" performs five more.
    lastRepeatable_ = line;
    if (command == "continue") {
      resume_ = Resume::Continue;
    } else if (command == "finish") {
      // With no call on the stack, the depth could never fall below the recorded 0, and the run
      // would not stop for this command.
      if (state_->callstack.size() == 0) {
        say(std::string(msg::kFinishOutermost));
        return false;
      }
      resume_ = Resume::Finish;
      depth_ = state_->callstack.size();
    } else {
      std::uint64_t n = 1;
      if (!count(n)) return false;
      count_ = n;
      resume_ = command == "step" ? Resume::Step : Resume::Next;
      // The depth is taken now, while the run is stopped, as before() compares later depths with
      // this one.
      depth_ = state_->callstack.size();
    }
    action = Action::Resume;
    return true;
  }
  if (command == "break") {
    if (words.size() != 2) {
      say(std::string(msg::kBreakUsage));
      return false;
    }
    std::string error;
    const auto at = positionOf(words[1], error);
    if (!at) {
      say(error + "\n");
      return false;
    }
    // Breakpoints and watches draw from the same counter, so "delete N" needs no word for which
    // kind is meant.
    breakpoints_.push_back({nextNumber_++, *at});
    say(std::string(msg::kBreakpointWord) + std::to_string(breakpoints_.back().number) + msg::kAt + placeLine(*at) +
        "\n");
    return false;
  }
  if (command == "watch") {
    const auto address = numberOf(argument(1));
    // The upper bound keeps the address within what Value::small() is given as a small value
    // throughout this file.
    if (words.size() != 2 || !address || *address > static_cast<std::uint64_t>(Value::kSmallMax)) {
      say(std::string(msg::kWatchUsage));
      return false;
    }
    watches_.push_back({nextNumber_++, *address});
    // While the run is stopped, the cell as it stands now is the one to
    // compare with; otherwise the first instruction's look takes it.
    if (paused) {
      // The watch now owns this value until it changes, the watch is deleted or a new run begins.
      watches_.back().last = state_->memory.retrieve(Value::small(static_cast<std::int64_t>(*address)));
      watches_.back().seen = true;
    }
    say(std::string(msg::kWatchWord) + std::to_string(watches_.back().number) + msg::kWatchCell +
        std::to_string(*address) + "\n");
    return false;
  }
  if (command == "delete") {
    if (words.size() == 1) {
      // Must come before clear(), since the held values are released by hand through the entries.
      releaseWatches();
      breakpoints_.clear();
      watches_.clear();
      say(std::string(msg::kDeletedAll));
      return false;
    }
    const auto n = numberOf(argument(1));
    const auto b = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                                [&](const Breakpoint& x) { return n && x.number == static_cast<int>(*n); });
    const auto w = std::find_if(watches_.begin(), watches_.end(),
                                [&](const Watch& x) { return n && x.number == static_cast<int>(*n); });
    if (b != breakpoints_.end()) {
      breakpoints_.erase(b);
    } else if (w != watches_.end()) {
      if (w->seen) release(w->last);
      watches_.erase(w);
    } else {
      say(std::string(msg::kNoSuchBreakpoint) + argument(1) + "\n");
      return false;
    }
    say(std::string(msg::kDeleted) + argument(1) + "\n");
    return false;
  }
  if (command == "info") {
    std::string text;
    for (const Breakpoint& b : breakpoints_)
      text += std::string(msg::kBreakpointWord) + std::to_string(b.number) + msg::kAt + placeLine(b.position) + "\n";
    for (const Watch& w : watches_)
      text += std::string(msg::kWatchWord) + std::to_string(w.number) + msg::kWatchCell + std::to_string(w.address) +
              "\n";
    say(text.empty() ? std::string(msg::kNoBreakpoints) : text);
    return false;
  }
  if (command == "list") {
    // Lists around the current instruction, or from the start of the program when no run has been
    // made yet.
    std::uint32_t around = started_ && state_ ? state_->pcounter : 0;
    if (words.size() > 1) {
      std::string error;
      const auto at = positionOf(words[1], error);
      if (!at) {
        say(error + "\n");
        return false;
      }
      around = *at;
    }
    say(listText(around));
    return false;
  }
  // The rest look at the machine, which exists once a run has started.
  if (!state_) {
    // Once a run has been made the state stays, so these commands also work after the program has
    // ended or failed.
    say(std::string(msg::kNoMachine));
    return false;
  }
  if (command == "stack") {
    // Unlike a step count, 0 is accepted here and shows only the size and how many entries lie
    // below.
    std::uint64_t n = 10;
    if (words.size() > 1) {
      const auto v = numberOf(words[1]);
      if (!v) {
        say(std::string(msg::kBadCount) + words[1] + "\n");
        return false;
      }
      n = *v;
    }
    say(stackText(static_cast<std::size_t>(n)));
    return false;
  }
  if (command == "calls") {
    say(callsText());
    return false;
  }
  if (command == "heap") {
    std::uint64_t from = 0;
    // Stays empty when no address is given, which lets heapText() choose the range. With one
    // address, both ends are that cell.
    std::optional<std::uint64_t> to;
    if (words.size() > 1) {
      const auto a = numberOf(words[1]);
      const auto b = words.size() > 2 ? numberOf(words[2]) : a;
      const auto highest = static_cast<std::uint64_t>(Value::kSmallMax);
      if (!a || !b || *b < *a || *b > highest || words.size() > 3) {
        say(std::string(msg::kHeapUsage));
        return false;
      }
      from = *a;
      to = *b;
    }
    say(heapText(from, to));
    return false;
  }
  if (command == "where") {
    say(placeLine(state_->pcounter) + "\n" + callsText());
    return false;
  }
  say(std::string(msg::kUnknownCommand) + words[0] + msg::kTryHelp);
  return false;
}

std::string Session::placeLine(std::uint32_t position) const {
  std::string text = std::string(msg::kPosition) + std::to_string(position);
  if (position < text_.count()) {
    text += ": " + text_.form(position);
    const std::string where = text_.asmWhere(position);
    if (!where.empty()) text += std::string(msg::kAtAsm) + where;
  } else {
    text += msg::kPastTheEnd;
  }
  return text;
}

// Entries are numbered from the bottom, so an entry keeps its number while others are pushed above
// it. With 12 entries and a limit of 10, it prints 11 down to 2 and says that 2 more lie below.
std::string Session::stackText(std::size_t most) const {
  const ValueStack& stack = state_->valstack;
  const std::size_t size = stack.size();
  std::string text = std::string(msg::kValueStack) + plural(size, msg::kEntry, msg::kEntries);
  text += size == 0 ? "\n" : std::string(msg::kTopFirst);
  for (std::size_t k = 0; k < size && k < most; ++k) {
    const std::size_t index = size - 1 - k;
    text += "  " + std::to_string(index) + ": " + describe(stack.base()[index]) + "\n";
  }
  if (size > most) text += std::string(msg::kMoreBelow) + std::to_string(size - most) + "\n";
  return text;
}

// Walks from the innermost call outwards. At position 20 with 5 and 13 on the call stack, #0 is at
// 20, called at 12; #1 is at 12, called at 4; #2 is at 4, outermost.
std::string Session::callsText() const {
  const CallStack& calls = state_->callstack;
  if (calls.size() == 0) return std::string(msg::kNoCalls);
  std::string text(msg::kCallsHeader);
  std::uint32_t at = state_->pcounter;
  for (std::size_t k = calls.size(); k-- > 0;) {
    // The stack holds the position after the call, so one less is the calling instruction, whose
    // label names the routine entered.
    const std::uint32_t call = calls.at(k) - 1;
    const std::string* label = text_.label(call);
    text += "  #" + std::to_string(calls.size() - 1 - k) + " " + std::string(msg::kPosition) + std::to_string(at) +
            msg::kIn + (label ? text_.labelName(*label) : std::string("?")) + msg::kCalledAt + std::to_string(call);
    const std::string where = text_.asmWhere(call);
    if (!where.empty()) text += " (" + where + ")";
    text += "\n";
    at = call;
  }
  text += "  #" + std::to_string(calls.size()) + " " + std::string(msg::kPosition) + std::to_string(at) +
          msg::kOutermost;
  return text;
}

std::string Session::heapText(std::uint64_t from, std::optional<std::uint64_t> to) const {
  const Heap& heap = state_->memory;
  // The length comes as text and may exceed 64 bits. `fits` records whether it could be read as a
  // number, and the comparisons with `stored` depend on it.
  const std::string length = heap.lengthText();
  std::uint64_t stored = 0;
  const bool fits = std::from_chars(length.data(), length.data() + length.size(), stored).ec == std::errc();
  std::string text;
  if (length == "0") {
    text = std::string(msg::kHeapEmpty);
  } else {
    text = std::string(msg::kHeapLength) + length + msg::kHeapLengthEnd;
  }
  // Without a range, shows the stored cells up to kHeapShown. For an empty heap the subtraction
  // wraps round, so the return below has to come before the loop.
  const std::uint64_t last = to ? *to : std::min<std::uint64_t>(fits ? stored : kHeapShown, kHeapShown) - 1;
  if (!to && (length == "0")) return text;
  // A range given by the user is cut to kHeapMostShown cells, however far apart its ends are.
  for (std::uint64_t a = from; a <= last && a - from < kHeapMostShown; ++a) {
    const Value v = heap.retrieve(Value::small(static_cast<std::int64_t>(a)));
    text += "  " + std::to_string(a) + ": ";
    text += (fits && a >= stored) ? std::string(msg::kNotStored) : describe(v);
    text += "\n";
    // Each retrieved value is released once its text has been made.
    release(v);
  }
  if (!to && fits && stored > kHeapShown) text += std::string(msg::kHeapMore);
  return text;
}

std::string Session::listText(std::uint32_t around) const {
  // Returns before the bounds are worked out, as count() - 1 would wrap round for an empty
  // program.
  if (text_.count() == 0) return std::string(msg::kNoInstructions);
  const std::uint32_t first = around > kListBefore ? around - kListBefore : 0;
  const std::uint32_t last = std::min<std::uint32_t>(text_.count() - 1, around + kListAfter);
  std::string text;
  const bool marked = started_ && state_;
  for (std::uint32_t p = first; p <= last; ++p) {
    text += (marked && p == state_->pcounter) ? "=> " : "   ";
    std::string n = std::to_string(p);
    const std::string widest = std::to_string(last);
    const std::string form = text_.form(p);
    // Pads numbers to the width of the last one: in a list ending at 103, position 98 gets one
    // space before it.
    text += std::string(widest.size() - n.size(), ' ') + n + ": " + form;
    const std::string where = text_.asmWhere(p);
    if (!where.empty()) text += "    " + where;
    // The assembly line itself, where it says more than the shown form.
    const std::optional<std::string> source = text_.sourceLine(p);
    if (source && !source->empty() && *source != form) text += "  | " + *source;
    text += "\n";
  }
  return text;
}

// Shows the topmost entries with the top at the right, the reverse of stackText(). Two leading
// dots say that deeper entries were left out, as in [.. 4 5 6].
std::string Session::traceLine(const VMState& s, std::uint32_t position) const {
  std::string text = std::to_string(position) + ": " + text_.form(position) + "  [";
  const std::size_t size = s.valstack.size();
  const std::size_t shown = std::min<std::size_t>(size, kTraceEntries);
  if (size > shown) text += "..";
  for (std::size_t k = size - shown; k < size; ++k) {
    if (k != size - shown || size > shown) text += ' ';
    text += describe(s.valstack.base()[k]);
  }
  text += "]";
  const std::string where = text_.asmWhere(position);
  if (!where.empty()) text += "  " + where;
  text += "\n";
  return text;
}

std::string Session::meaning(const FatalError& e, std::uint32_t position) const {
  const std::string rendered = renderFatal(e);
  // Has to be settled first: past the decoded instructions there is no opcode to look up, and the
  // cause lies in how decoding ended.
  const bool pastDecoded = position >= text_.count();
  auto starts = [&](std::string_view what) { return rendered.rfind(what, 0) == 0; };
  if (pastDecoded) {
    if (text_.end() == TextEnd::Unrecognised) {
      const FilePlace p = text_.endPlace();
      return std::string(msg::kMeansUnrecognised) + std::to_string(p.offset) + msg::kLineWord +
             std::to_string(p.line) + msg::kColumnWord + std::to_string(p.column) + msg::kMeansUnrecognisedEnd;
    }
    if (text_.end() == TextEnd::CutOff) return std::string(msg::kMeansCutOff);
    if (text_.count() == 0) return std::string(msg::kMeansNoInstructions);
    return std::string(msg::kMeansPastEnd) + std::to_string(text_.count() - 1) + ": " +
           text_.form(text_.count() - 1) + msg::kMeansPastEndClose;
  }
  const std::string instruction = std::string(info(text_.op(position)).text);
  if (e.kind() == FatalKind::IOError && e.ioClass() == IOClass::UserError) {
    if (e.reason().rfind(msg::kCantDo, 0) == 0) {
      if (text_.op(position) == Opcode::Return) return std::string(msg::kMeansReturn);
      return instruction + msg::kMeansNeeds + plural(info(text_.op(position)).values, msg::kValue, msg::kValues) +
             msg::kMeansFound + std::to_string(state_->valstack.size());
    }
    if (e.reason().rfind(msg::kUndefinedLabel, 0) == 0) {
      const std::string* label = text_.label(position);
      const std::string name = label ? text_.labelName(*label) : std::string("?");
      std::string text = std::string(msg::kMeansUndefined) + name;
      // Adds the label's characters when the name shown comes from elsewhere; a name that already
      // is the quoted form is not repeated.
      if (label && name != quotedLabel(*label)) text += " (" + quotedLabel(*label) + ")";
      text += msg::kMeansUndefinedEnd;
      const std::vector<std::string> names = text_.definedNames();
      if (!names.empty()) {
        text += std::string(msg::kDefinedLabels);
        for (std::size_t k = 0; k < names.size() && k < 10; ++k) text += (k ? ", " : "") + names[k];
        if (names.size() > 10) text += ", ...";
        text += ")";
      }
      // A name from the map may be a misspelling of a defined one.
      if (label && text_.places() && text_.places()->nameOf(*label)) {
        std::string best;
        // Starting at 3 means only names at most two edits away are suggested; among equally near
        // ones the first defined name in the list wins.
        std::size_t bestDistance = 3;
        for (const std::string& n : names) {
          const std::size_t d = distance(n, name);
          if (d < bestDistance) {
            bestDistance = d;
            best = n;
          }
        }
        if (!best.empty()) text += std::string(msg::kDidYouMean) + best + "?";
      }
      return text;
    }
  }
  if (starts(msg::kIndexTooLarge.words)) {
    const std::string length = state_->memory.lengthText();
    return instruction + msg::kMeansIndexTooLarge +
           (length == "0" ? std::string(msg::kMeansNothingStored)
                          : std::string(msg::kMeansHighest) + length + msg::kMeansHighestEnd);
  }
  if (starts(msg::kNegativeIndex.words)) return instruction + std::string(msg::kMeansNegativeIndex);
  if (starts(msg::kDivideByZero)) return instruction + std::string(msg::kMeansDivideByZero);
  if (starts(msg::kBadChr)) return std::string(msg::kMeansBadChr);
  if (starts(msg::kNegativeStore)) return instruction + std::string(msg::kMeansNegativeStore);
  if (starts(msg::kEmptyList)) return instruction + std::string(msg::kMeansEmptyList);
  if (starts(msg::kNoParse)) return instruction + std::string(msg::kMeansNoParse);
  if (e.kind() == FatalKind::IOError && e.ioClass() == IOClass::EndOfFile)
    return instruction + std::string(msg::kMeansEndOfInput);
  if (e.kind() == FatalKind::PatternMatchFail) return instruction + std::string(msg::kMeansCutOffNeeded);
  // An error without an explanation gives an empty text, and reportFailure() then leaves the line
  // out.
  return {};
}

// Reads the position, calls and stack from `state_`, so it must be called before the next reset().
// The text is put together in full and then written in one go.
void Session::reportFailure(const FatalError& e, int fd) const {
  const std::uint32_t position = state_->pcounter;
  std::string text = std::string(msg::kReportHeader) + std::string(msg::kPosition) + std::to_string(position);
  text += position < text_.count() ? ": " + text_.form(position) : std::string(msg::kPastTheEnd);
  text += "\n";
  if (position < text_.count() && !text_.asmWhere(position).empty())
    text += std::string(msg::kReportAsm) + text_.asmWhere(position) + "\n";
  FilePlace place;
  bool placed = true;
  if (position < text_.count()) {
    place = text_.place(position);
  } else if (text_.end() == TextEnd::Unrecognised) {
    place = text_.endPlace();
  } else {
    // A run that went past the last instruction of a complete program has no place in the file to
    // point to, so that line is omitted.
    placed = false;
  }
  if (placed)
    text += std::string(msg::kReportFile) + std::to_string(place.offset) + msg::kLineWord + std::to_string(place.line) +
            msg::kColumnWord + std::to_string(place.column) + "\n";
  const std::string means = meaning(e, position);
  if (!means.empty()) text += std::string(msg::kReportMeans) + means + "\n";
  // The calls and the stack, indented under the report.
  for (const std::string& part : {callsText(), stackText(kReportEntries)}) {
    std::size_t at = 0;
    while (at < part.size()) {
      const std::size_t nl = part.find('\n', at);
      // Copies each line together with its newline behind two spaces, so the parts keep their own
      // layout.
      text += "  " + part.substr(at, nl - at + 1);
      at = nl + 1;
    }
  }
  if (const auto line = looksLikeAssembly(text_.bytes()))
    text += std::string(msg::kHintAssembly) + std::to_string(*line) + msg::kHintAssemblyEnd;
  writeTo(fd, text);
}

}  // namespace quorin::debugger
