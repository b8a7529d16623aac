// Going back in time, and the commands that look through expressions.
//
// A run depends on nothing but its program and its input, and the input is
// recorded as it is read (input_log.hpp): so a step of the past is reached
// by making the run again from its start, silently, up to that step. The
// run made again writes no output until it passes the furthest step that
// the output was written for. Its cost is the stepping loop's time for the
// steps replayed (twice for reverse-next and reverse-continue, which first
// look for the step to go back to) and no memory beyond the recorded input.
#include <algorithm>

#include "console/output.hpp"
#include "debug_messages.hpp"
#include "session.hpp"
#include "session_util.hpp"

namespace quorin::debugger {

// While paused this is the history's own count, which `History::before` raises before the
// instruction is performed, so a stop at the first instruction is step 1, not 0.
std::uint64_t Session::currentStep() const {
  if (paused_) return history_.steps();
  return endStep_;
}

// Makes no move itself: it only leaves the request in `replay_`, and the caller must then resume
// the run, as `performMore` does with `Action::Run`. On false the reason has been said and
// `replay_` is as it was.
bool Session::goBack(Replay replay) {
  if (!input_.whole()) {
    say(std::string(msg::kBackInputTooLong) + std::to_string(InputLog::kMostRecorded) + msg::kBackBytes);
    return false;
  }
  if (currentStep() > kMostReplayed) {
    say(std::string(msg::kBackTooFar) + std::to_string(kMostReplayed) + msg::kBackSteps);
    return false;
  }
  replay_ = replay;
  return true;
}

// The flush must come before the switch, so that text the program has already written still goes
// out; after the switch it would be silenced too. `muted_` makes a second call do nothing.
void Session::muteOutput() {
  if (muted_) return;
  flushOutQuietly();
  if (options_.silenceOutput) options_.silenceOutput(true);
  muted_ = true;
}

// The flush comes first here for the opposite reason: what the replayed steps left in the buffer
// must go while output is still silenced, or it would appear a second time.
void Session::unmuteOutput() {
  if (!muted_) return;
  flushOutQuietly();
  if (options_.silenceOutput) options_.silenceOutput(false);
  muted_ = false;
}

// A missing condition counts as met, so unconditional stops need no case of their own. An unknown
// result is not met even when negated: with x pending, both `x` and `!x` give false here.
bool Session::holds(const std::shared_ptr<Expression>& condition, const VMState& s) const {
  if (!condition) return true;
  const Expression::Result r = condition->evaluate(s, [this](const std::string& n) { return named(n); });
  return r.known && r.value != 0;
}

std::optional<Named> Session::named(const std::string& name) const {
  if (!text_.places()) return std::nullopt;
  const auto found = text_.places()->valueNamed(name);
  if (!found) return std::nullopt;
  return Named{found->cell ? Named::Kind::Cell : Named::Kind::Constant, found->value};
}

// The result starts with a space so that it can be put straight after an address, and is empty
// when no name fits. Constants are passed over even if their number equals the address; of several
// names for one cell, the first in `values` wins.
std::string Session::cellName(std::uint64_t address) const {
  if (!text_.places()) return {};
  for (const AsmPlaces::NamedValue& v : text_.places()->values)
    if (v.cell && static_cast<std::uint64_t>(v.value) == address) return " (" + v.name + ")";
  return {};
}

// A number is tried before a name, and must not exceed `kSmallMax`. A name that stands for a
// constant is refused, even if its value could serve as an address. When nothing is returned,
// `error` holds the message without a line feed, which the caller adds.
std::optional<std::uint64_t> Session::cellOf(const std::string& word, std::string& error) const {
  if (const auto n = numberOf(word)) {
    if (*n > static_cast<std::uint64_t>(Value::kSmallMax)) {
      error = std::string(msg::kNoSuchCell) + word;
      return std::nullopt;
    }
    return *n;
  }
  const std::optional<Named> n = named(word);
  if (!n || n->kind != Named::Kind::Cell) {
    error = std::string(msg::kNoSuchCell) + word;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(n->value);
}

// Returns whether the command is one handled here, which includes a command refused with a
// message; false leaves it to the caller. `resumes` becomes true, and `action` is changed, only
// after `goBack` has accepted a request.
bool Session::performMore(const std::string& command, const std::vector<std::string>& words,
                          const std::string& line, bool paused, Action& action, bool& resumes) {
  resumes = false;
  // The rest of the line after the command word.
  auto rest = [&]() {
    // Cut from the line itself rather than joined from `words`, so an expression keeps its own
    // spacing: `print  a + 1` gives `a + 1`, and a bare `print` gives an empty string.
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t after = line.find_first_of(" \t", start);
    if (after == std::string::npos) return std::string();
    const std::size_t from = line.find_first_not_of(" \t", after);
    return from == std::string::npos ? std::string() : line.substr(from);
  };
  auto parsed = [&](const std::string& text) -> std::shared_ptr<Expression> {
    std::string error;
    std::shared_ptr<Expression> e = Expression::parse(text, error);
    if (!e) say(std::string(msg::kBadExpression) + error + "\n");
    return e;
  };
  if (command == "reverse-step" || command == "reverse-next" || command == "reverse-continue") {
    if (!started_ || currentStep() == 0) {
      say(std::string(msg::kNotRunning));
      return true;
    }
    const std::uint64_t now = currentStep();
    Replay r{now};
    if (command == "reverse-step") {
      std::uint64_t n = 1;
      if (words.size() > 1) {
        const auto v = numberOf(words[1]);
        if (!v || *v == 0) {
          say(std::string(msg::kBadCount) + words[1] + "\n");
          return true;
        }
        n = *v;
      }
      if (now <= 1) {
        say(std::string(msg::kAtTheStart));
        return true;
      }
      // Going back further than the run is long stops at step 1: from step 10, a count of 3 gives
      // 7 and a count of 50 gives 1. The comparison also keeps the unsigned subtraction from
      // wrapping.
      r.target = now > n ? now - n : 1;
    } else {
      if (now <= 1) {
        say(std::string(msg::kAtTheStart));
        return true;
      }
      r.scan = command == "reverse-next" ? Replay::Scan::Next : Replay::Scan::Continue;
      r.depth = paused ? state_->callstack.size() : 0;
    }
    if (!goBack(r)) return true;
    action = Action::Run;
    resumes = true;
    return true;
  }
  if (command == "last-write") {
    std::string error;
    const auto cell = words.size() == 2 ? cellOf(words[1], error) : std::nullopt;
    if (!cell) {
      say(words.size() == 2 ? error + "\n" : std::string(msg::kLastWriteUsage));
      return true;
    }
    // The pointer leads into the history's own storage, which later writes may move, so it is used
    // at once and not kept.
    const Write* w = started_ ? history_.lastWrite(*cell) : nullptr;
    if (!w) {
      say(std::string(msg::kCellWord) + std::to_string(*cell) +
          (history_.cut() ? msg::kNotWrittenCut + std::to_string(History::kMostWrites) + msg::kNotWrittenCutEnd
                          : std::string(msg::kNotWritten)));
      return true;
    }
    say(std::string(msg::kCellWord) + std::to_string(*cell) + msg::kWrittenAtStep + std::to_string(w->step) +
        msg::kWrittenBy + placeLine(w->position) + msg::kWrittenReplacing + w->replaced() + "\n" +
        sourceText(w->position));
    return true;
  }
  if (command == "print" || command == "display") {
    const std::string text = rest();
    if (text.empty()) {
      // Without an expression, `display` lists the current values, provided there is a machine to
      // evaluate them on; otherwise it gets the usage line, as `print` does.
      if (command == "display" && state_) {
        for (const Display& d : displays_)
          say("  " + std::to_string(d.number) + ": " + d.expression->text() + " = " +
              valueText(*d.expression, *state_) + "\n");
        if (displays_.empty()) say(std::string(msg::kNoDisplays));
        return true;
      }
      say(std::string(msg::kExpressionUsage));
      return true;
    }
    const std::shared_ptr<Expression> e = parsed(text);
    if (!e) return true;
    if (command == "display") {
      // Reached only once the text has parsed, so a bad expression uses up no number.
      displays_.push_back({nextNumber_++, e});
      if (state_ && paused)
        say("  " + std::to_string(displays_.back().number) + ": " + e->text() + " = " + valueText(*e, *state_) +
            "\n");
      else
        say(std::string(msg::kDisplayWord) + std::to_string(displays_.back().number) + ": " + e->text() + "\n");
      return true;
    }
    if (!state_) {
      say(std::string(msg::kNoMachine));
      return true;
    }
    say(e->text() + " = " + valueText(*e, *state_) + "\n");
    return true;
  }
  if (command == "undisplay") {
    if (words.size() == 1) {
      displays_.clear();
      say(std::string(msg::kDeletedAll));
      return true;
    }
    const auto n = numberOf(words[1]);
    const auto d = std::find_if(displays_.begin(), displays_.end(),
                                [&](const Display& x) { return n && x.number == static_cast<int>(*n); });
    if (d == displays_.end()) {
      say(std::string(msg::kNoSuchBreakpoint) + words[1] + "\n");
      return true;
    }
    displays_.erase(d);
    say(std::string(msg::kDeleted) + words[1] + "\n");
    return true;
  }
  if (command == "trace") {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
      say(std::string(msg::kTraceUsage));
      return true;
    }
    tracing_ = words[1] == "on";
    say(tracing_ ? std::string(msg::kTraceOn) : std::string(msg::kTraceOff));
    return true;
  }
  return false;
}

}  // namespace quorin::debugger
