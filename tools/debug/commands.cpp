// The debugger's commands: what a command line names and what it does.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "debug_messages.hpp"
#include "session.hpp"
#include "session_util.hpp"

namespace quorin::debugger {

namespace {

// The commands that a word names: its full name or one of the short names
// (one), or every command that it begins (one, several, or none).
std::vector<std::string> commandsNamed(const std::string& word) {
  // An exact name or alias wins before prefixes are tried, so a word that also begins longer
  // commands still names just one.
  for (const CommandName& c : kCommands)
    if (word == c.name || (!c.alias.empty() && word == c.alias)) return {std::string(c.name)};
  std::vector<std::string> found;
  for (const CommandName& c : kCommands)
    if (c.name.substr(0, word.size()) == word) found.emplace_back(c.name);
  return found;
}

// What is said of a word that names no single command: the commands it
// begins, or the one it may be a misspelling of.
std::string notACommand(const std::string& word, const std::vector<std::string>& named) {
  // Several matches are listed for the user to choose from; a spelling suggestion is made only
  // when nothing matches.
  if (named.size() > 1) {
    std::string text = std::string(msg::kAmbiguousCommand) + word + msg::kCouldBe;
    for (std::size_t k = 0; k < named.size(); ++k) text += (k ? ", " : "") + named[k];
    return text + "\n";
  }
  std::vector<std::string> names;
  for (const CommandName& c : kCommands) names.emplace_back(c.name);
  const std::string suggestion = asmtext::closest(word, names);
  if (suggestion.empty()) return std::string(msg::kUnknownCommand) + word + msg::kTryHelp;
  return std::string(msg::kUnknownCommand) + word + msg::kDidYouMeanCommand + suggestion + msg::kTryHelpAfter;
}

}  // namespace

// Tries three readings in order: a plain number is a position, FILE:LINE goes through the map, and
// anything else is a label. A word that reads as a number is therefore never looked up as a label.
// Whenever nothing is returned, `error` holds the message, without a line feed, for the caller to
// show.
std::optional<std::uint32_t> Session::positionOf(const std::string& where, std::string& error) const {
  if (const auto n = numberOf(where)) {
    if (*n >= text_.count()) {
      error = std::string(msg::kNoSuchPosition) + where + msg::kPositionsAre + std::to_string(text_.count()) + ")";
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(*n);
  }
  const std::size_t colon = where.rfind(':');
  if (colon != std::string::npos && colon + 1 < where.size() && numberOf(where.substr(colon + 1))) {
    if (!text_.places()) {
      error = std::string(msg::kNoMapForLine);
      return std::nullopt;
    }
    const auto line = numberOf(where.substr(colon + 1));
    // A line beyond what a map can name is no line of the file.
    const auto at = *line > UINT32_MAX
                        ? std::nullopt
                        : text_.places()->firstPositionAt(where.substr(0, colon), static_cast<std::uint32_t>(*line));
    if (!at) error = std::string(msg::kNoCodeAtLine) + where;
    return at;
  }
  const auto label = text_.labelOfName(where);
  if (!label) {
    error = std::string(msg::kNoSuchLabel) + where;
    const std::string suggestion = asmtext::closest(where, text_.definedNames());
    if (!suggestion.empty()) error += std::string(msg::kDidYouMean) + suggestion + "?";
    return std::nullopt;
  }
  // A label can be known by name and still have no definition, so this is a separate failure from
  // an unknown name.
  const auto at = text_.definition(*label);
  if (!at) {
    error = std::string(msg::kLabelUndefined) + where;
    return std::nullopt;
  }
  // A transfer lands after the Label, which itself does nothing.
  if (*at + 1 >= text_.count()) return *at;
  // With 20 positions, a Label at 7 gives 8, while one at 19 gives 19, because 20 would be past
  // the end.
  return *at + 1;
}

// Carries out one command line. True tells the caller to leave the prompt and follow `action`;
// false means the command is finished, or was refused with a message, and the run stays as it is.
// `paused` says whether a run is stopped and can be resumed. The branches below set `action`
// before they return true.
bool Session::perform(const std::string& line, bool paused, Action& action) {
  const std::vector<std::string> words = wordsOf(line);
  if (words.empty()) return false;
  const std::vector<std::string> named = commandsNamed(words[0]);
  // Left empty for an unknown word as well as an ambiguous one; notACommand tells the two apart by
  // the size of `named`.
  const std::string command = named.size() == 1 ? named[0] : std::string();
  auto argument = [&](std::size_t k) { return k < words.size() ? words[k] : std::string(); };
  auto running = [&]() {
    if (!paused) say(std::string(msg::kNotRunning));
    return paused;
  };
  // A missing count means 1. Zero is refused along with words that are not numbers, so a step
  // count is at least 1.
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
    say(notACommand(words[0], named));
    return false;
  }
  {
    bool resumes = false;
    // performMore gets the first chance at every command; when it handles one, `resumes` becomes
    // the result here.
    if (performMore(command, words, line, paused, action, resumes)) return resumes;
  }
  if (command == "run" || command == "start") {
    // Both words begin a fresh run and drop any replay; they differ only in the two start flags,
    // which `run` clears.
    replay_.reset();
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
    // Stored only once a paused run is certain, so a command refused for want of one leaves the
    // earlier repeatable line in place.
    lastRepeatable_ = line;
    if (command == "continue") {
      resume_ = Resume::Continue;
    } else if (command == "finish") {
      // With an empty call stack there is no call to finish, so the run is not resumed.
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
      // The call depth at the moment of the command is kept for both step and next, as it is for
      // finish.
      depth_ = state_->callstack.size();
    }
    action = Action::Resume;
    return true;
  }
  // "break WHERE if EXPR", "watch CELL if EXPR": the condition.
  auto condition = [&](std::shared_ptr<Expression>& parsed) {
    // Two words alone mean no condition, which succeeds and leaves `parsed` empty. Otherwise the
    // third word must be `if` with something after it.
    if (words.size() == 2) return true;
    if (words.size() < 4 || words[2] != "if") return false;
    // The expression is cut from the raw line to keep its own spacing: in `break 5 if a > 1` the
    // match is at 7 and parsing starts at 11.
    const std::size_t at = line.find(" if ");
    std::string error;
    parsed = Expression::parse(line.substr(at + 4), error);
    if (!parsed) say(std::string(msg::kBadExpression) + error + "\n");
    return static_cast<bool>(parsed);
  };
  auto conditionText = [](const std::shared_ptr<Expression>& c) {
    return c ? std::string(msg::kIfWord) + c->text() : std::string();
  };
  if (command == "break") {
    std::shared_ptr<Expression> cond;
    if (words.size() < 2 || !condition(cond)) {
      // A condition that fails to parse has already been reported, so the usage text is only for a
      // line of the wrong shape.
      if (words.size() < 4 || words[2] != "if") say(std::string(msg::kBreakUsage));
      return false;
    }
    std::string error;
    const auto at = positionOf(words[1], error);
    if (!at) {
      say(error + "\n");
      return false;
    }
    // Breakpoints and watches draw from the same counter, so a number given to `delete` matches at
    // most one of them.
    breakpoints_.push_back({nextNumber_++, *at, cond});
    say(std::string(msg::kBreakpointWord) + std::to_string(breakpoints_.back().number) + msg::kAt + placeLine(*at) +
        conditionText(cond) + "\n");
    return false;
  }
  if (command == "watch") {
    std::string error;
    const auto address = words.size() > 1 ? cellOf(words[1], error) : std::nullopt;
    std::shared_ptr<Expression> cond;
    if (words.size() < 2 || !address) {
      // A word that is neither a number nor begins with a minus gets the error from cellOf; the
      // rest get the usage text.
      say(words.size() > 1 && !numberOf(words[1]) && words[1][0] != '-' ? error + "\n" : std::string(msg::kWatchUsage));
      return false;
    }
    if (!condition(cond)) {
      if (words.size() < 4 || words[2] != "if") say(std::string(msg::kWatchUsage));
      return false;
    }
    // `seen` starts false, which marks `last` as a placeholder: no cell value has been taken yet,
    // and none needs releasing.
    watches_.push_back({nextNumber_++, *address, false, Value{0}, cond});
    // While the run is stopped, the cell as it stands now is the one to
    // compare with; otherwise the first instruction's look takes it.
    if (paused) {
      watches_.back().last = state_->memory.retrieve(Value::small(static_cast<std::int64_t>(*address)));
      watches_.back().seen = true;
    }
    say(std::string(msg::kWatchWord) + std::to_string(watches_.back().number) + msg::kWatchCell +
        std::to_string(*address) + cellName(*address) + conditionText(cond) + "\n");
    return false;
  }
  if (command == "delete") {
    if (words.size() == 1) {
      // The values held by watches must be released before the list is cleared, since clearing
      // drops the only record of them.
      releaseWatches();
      breakpoints_.clear();
      watches_.clear();
      say(std::string(msg::kDeletedAll));
      return false;
    }
    // If the argument is not a number, `n` is empty, both searches match nothing and the message
    // below answers.
    const auto n = numberOf(argument(1));
    const auto b = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                                [&](const Breakpoint& x) { return n && static_cast<std::uint64_t>(x.number) == *n; });
    const auto w = std::find_if(watches_.begin(), watches_.end(),
                                [&](const Watch& x) { return n && static_cast<std::uint64_t>(x.number) == *n; });
    if (b != breakpoints_.end()) {
      breakpoints_.erase(b);
    } else if (w != watches_.end()) {
      // Only a watch that has taken a value holds one to give back, and that must happen before
      // the entry is erased.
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
      text += std::string(msg::kBreakpointWord) + std::to_string(b.number) + msg::kAt + placeLine(b.position) +
              conditionText(b.condition) + "\n";
    for (const Watch& w : watches_)
      text += std::string(msg::kWatchWord) + std::to_string(w.number) + msg::kWatchCell + std::to_string(w.address) +
              cellName(w.address) +
              conditionText(w.condition) + "\n";
    for (const Display& d : displays_)
      text += std::string(msg::kDisplayWord) + std::to_string(d.number) + ": " + d.expression->text() + "\n";
    say(text.empty() ? std::string(msg::kNoBreakpoints) : text);
    return false;
  }
  if (command == "list") {
    // Before a run has started the listing centres on position 0; afterwards on the current
    // instruction, unless a place is named.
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
    say(std::string(msg::kNoMachine));
    return false;
  }
  if (command == "stack") {
    std::uint64_t n = 10;
    if (words.size() > 1) {
      const auto v = numberOf(words[1]);
      // Unlike the count for step and next, zero is accepted here.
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
    std::optional<std::uint64_t> to;
    if (words.size() > 1) {
      std::string error;
      const auto a = cellOf(words[1], error);
      const auto b = words.size() > 2 ? cellOf(words[2], error) : a;
      const auto highest = static_cast<std::uint64_t>(Value::kSmallMax);
      // One address shows a single cell, so `heap 5` covers 5 to 5 and `heap 5 9` covers 5 to 9,
      // while `heap 9 5` gets the usage text. Checking the upper end against the highest small
      // value bounds the lower end too. With no address, `to` stays empty.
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
  // Reached by a command that the table names but that neither performMore nor a branch above has
  // handled.
  say(std::string(msg::kUnknownCommand) + words[0] + msg::kTryHelp);
  return false;
}

}  // namespace quorin::debugger
