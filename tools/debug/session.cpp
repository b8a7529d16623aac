#include "session.hpp"

#include <fcntl.h>
#include <signal.h>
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

volatile int Session::interrupted = 0;

namespace {

// Thrown from the hook to leave the run: a new run, the end of the session,
// or the trace's limit.
struct RestartRun {};
struct QuitSession {};
struct TraceLimit {};

}  // namespace

Session::Session(SessionOptions options, ProgramText& text, std::unique_ptr<CommandSource> commands)
    : options_(std::move(options)), text_(text), commands_(std::move(commands)), input_(InputLog::install()) {}

Session::~Session() {
  releaseWatches();
  state_.reset();
  program_.reset();
}

void Session::releaseWatches() {
  for (Watch& w : watches_) {
    if (w.seen) release(w.last);
    w.seen = false;
  }
}

void Session::say(const std::string& text) const { writeTo(STDERR_FILENO, text); }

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
  // A run after the first reads the input file from its beginning again.
  if (options_.inputPath && runs_ > 0) {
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
  input_.startFresh();
  reset();
  try {
    // As under quorin, position 0 is decoded before the run starts.
    program_->decodeAt(0);
    runStepping(*state_, *this);
    flushOut();
  } catch (const FatalError& e) {
    flushOutQuietly();
    writeStandardError(framedFatal(e));
    reportFailure(e, options_.mode == Mode::Batch || options_.mode == Mode::Trace ? options_.reportFd
                                                                                    : STDERR_FILENO);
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
    writeTo(options_.traceFd, std::string(msg::kTraceLimit) + std::to_string(options_.traceLimit) +
                                  msg::kTraceLimitBefore + std::to_string(state_->pcounter) + "\n");
    return Outcome::Stopped;
  } catch (const std::bad_alloc&) {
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
    if (a != Action::Run) break;
    Outcome o;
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
  return lastStatus_.value_or(0);
}

void Session::before(VMState& s) {
  history_.before(s, text_, input_);
  const std::uint32_t position = s.pcounter;
  if (options_.mode == Mode::Trace) {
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
    why += std::string(msg::kWatchWord) + std::to_string(w.number) + msg::kWatchCell + std::to_string(w.address) +
           msg::kWatchChanged + describeCell(w.last) + msg::kWatchTo + describeCell(now);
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
  switch (resume_) {
    case Resume::Continue: break;
    case Resume::Start: stop = true; break;
    case Resume::Step:
      if (--count_ == 0) stop = true;
      break;
    case Resume::Next:
      if (s.callstack.size() <= depth_ && --count_ == 0) stop = true;
      break;
    case Resume::Finish:
      if (s.callstack.size() < depth_) stop = true;
      break;
  }
  previous_ = position;
  performedAny_ = true;
  if (!stop) return;
  say(why + placeLine(position) + "\n");
  resume_ = Resume::Continue;
  switch (commandLoop(true)) {
    case Action::Resume: return;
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
      say("\n");
      continue;
    }
    if (read == CommandSource::Read::End) {
      say("\n");
      return Action::Quit;
    }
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

}  // namespace quorin::debugger
