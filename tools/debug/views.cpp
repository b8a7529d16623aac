// What the debugger shows of the machine and the program: places, the
// stack, the calls, the heap, the listing and the trace's lines.
#include <algorithm>
#include <charconv>
#include <string>

#include "debug_messages.hpp"
#include "session.hpp"
#include "session_util.hpp"
#include "values.hpp"

namespace quorin::debugger {

// The instruction's form and assembly place are asked for only when the position is below the
// count; anything else is just marked as past the end.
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

std::string Session::stackText(std::size_t most) const {
  // Bottom to top, as the trace and the stops show it, numbered from the
  // bottom; the top `most` entries.
  const ValueStack& stack = state_->valstack;
  const std::size_t size = stack.size();
  std::string text = std::string(msg::kValueStack) + plural(size, msg::kEntry, msg::kEntries);
  text += size == 0 ? "\n" : std::string(msg::kBottomToTop);
  // Also the number of entries left out: 10 entries with `most` 4 give 6, and entries 6 to 9 are
  // shown. Comparing first keeps the unsigned subtraction from wrapping.
  const std::size_t first = size > most ? size - most : 0;
  if (first > 0) text += std::string(msg::kMoreBelow) + std::to_string(first) + "\n";
  for (std::size_t index = first; index < size; ++index) {
    text += "  " + std::to_string(index) + ": " + describe(stack.base()[index]);
    if (index + 1 == size) text += msg::kTopMark;
    text += "\n";
  }
  return text;
}

// Walks from the newest call to the oldest. With the counter at 20 and 5, 12 on the call stack, #0
// is at 20, called at 11; #1 is at 11, called at 4; and #2, the outermost, is at 4.
std::string Session::callsText() const {
  const CallStack& calls = state_->callstack;
  if (calls.size() == 0) return std::string(msg::kNoCalls);
  std::string text(msg::kCallsHeader);
  std::uint32_t at = state_->pcounter;
  for (std::size_t k = calls.size(); k-- > 0;) {
    // The call stack holds the position after the call, so one less is the call itself, whose
    // label names the routine entered.
    const std::uint32_t call = calls.at(k) - 1;
    const std::string* label = text_.label(call);
    text += "  #" + std::to_string(calls.size() - 1 - k) + " " + std::string(msg::kPosition) + std::to_string(at) +
            msg::kIn + (label ? text_.labelName(*label) : std::string("?")) + msg::kCalledAt + std::to_string(call);
    const std::string where = text_.asmWhere(call);
    if (!where.empty()) text += " (" + where + ")";
    text += "\n";
    // The next older frame stands at the call that entered this one.
    at = call;
  }
  text += "  #" + std::to_string(calls.size()) + " " + std::string(msg::kPosition) + std::to_string(at) +
          msg::kOutermost;
  return text;
}

std::string Session::heapText(std::uint64_t from, std::optional<std::uint64_t> to) const {
  const Heap& heap = state_->memory;
  const std::string length = heap.lengthText();
  std::uint64_t stored = 0;
  // The length comes as text and may be too big for 64 bits. `stored` then stays 0 and means
  // nothing, so each later use of it tests `fits` first.
  const bool fits = std::from_chars(length.data(), length.data() + length.size(), stored).ec == std::errc();
  std::string text;
  if (length == "0") {
    text = std::string(msg::kHeapEmpty);
  } else {
    text = std::string(msg::kHeapLength) + length + msg::kHeapLengthEnd;
  }
  const std::uint64_t last = to ? *to : std::min<std::uint64_t>(fits ? stored : kHeapShown, kHeapShown) - 1;
  // Must come before the loop: for an empty heap without `to`, `last` has wrapped round from 0 - 1
  // to the largest number.
  if (!to && (length == "0")) return text;
  // `last` is included. The second test bounds the cells shown, however far away `to` is.
  for (std::uint64_t a = from; a <= last && a - from < kHeapMostShown; ++a) {
    const Value v = heap.retrieve(Value::small(static_cast<std::int64_t>(a)));
    text += "  " + std::to_string(a) + cellName(a) + ": ";
    text += (fits && a >= stored) ? std::string(msg::kNotStored) : describe(v);
    text += "\n";
    // Each retrieved value is released once its text is made, including one shown only as not
    // stored.
    release(v);
  }
  if (!to && fits && stored > kHeapShown) text += std::string(msg::kHeapMore);
  return text;
}

std::string Session::listText(std::uint32_t around) const {
  if (text_.count() == 0) return std::string(msg::kNoInstructions);
  // Stops at 0 instead of wrapping when `around` is near the start. An `around` far enough past
  // the end puts `first` above `last`, and the listing is empty.
  const std::uint32_t first = around > kListBefore ? around - kListBefore : 0;
  const std::uint32_t last = std::min<std::uint32_t>(text_.count() - 1, around + kListAfter);
  std::string text;
  // `state_` is tested here because the loop reads the counter through it; before a run has
  // started no line gets the arrow.
  const bool marked = started_ && state_;
  for (std::uint32_t p = first; p <= last; ++p) {
    text += (marked && p == state_->pcounter) ? "=> " : "   ";
    std::string n = std::to_string(p);
    const std::string widest = std::to_string(last);
    const std::string form = text_.form(p);
    // Pads to the width of the last number shown: if that is 120, position 7 gets two blanks
    // before it.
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

std::string Session::stackTop(const VMState& s) const {
  std::string text = "[";
  const std::size_t size = s.valstack.size();
  const std::size_t shown = std::min<std::size_t>(size, kTraceEntries);
  if (size > shown) text += "..";
  for (std::size_t k = size - shown; k < size; ++k) {
    // The first entry gets a blank only after the dots: six entries with three shown read "[.. 4 5
    // 6]", while three in all read "[4 5 6]".
    if (k != size - shown || size > shown) text += ' ';
    text += describe(s.valstack.base()[k]);
  }
  return text + "]";
}

// Unlike placeLine, this does not test `position` against the count, so it relies on being given
// an instruction's position.
std::string Session::traceLine(const VMState& s, std::uint32_t position) const {
  std::string text = std::to_string(position) + ": " + text_.form(position) + "  " + stackTop(s);
  const std::string where = text_.asmWhere(position);
  if (!where.empty()) text += "  " + where;
  text += "\n";
  return text;
}

std::string Session::sourceText(std::uint32_t position) const {
  if (position >= text_.count()) return {};
  // The assembly line, where it says more than the shown form.
  const std::optional<std::string> source = text_.sourceLine(position);
  if (!source || source->empty() || *source == text_.form(position)) return {};
  // Brings its own line feed, so stopText can add the result as it is, and an empty one leaves no
  // blank line.
  return std::string(msg::kSourceBar) + *source + "\n";
}

std::string Session::stopText(const VMState& s, std::uint32_t position) const {
  std::string text = placeLine(position) + "\n" + sourceText(position) + msg::kStopStack + stackTop(s) + "\n";
  // Each display is evaluated afresh at every stop, against the state passed in and not `state_`.
  for (const Display& d : displays_)
    text += "  " + std::to_string(d.number) + ": " + d.expression->text() + " = " + valueText(*d.expression, s) + "\n";
  return text;
}

std::string Session::valueText(const Expression& e, const VMState& s) const {
  // Names in the expression are looked up through this session's named(). A ready-made text in the
  // result wins over the number, and the reason is given only when there is neither.
  const Expression::Result r = e.evaluate(s, [this](const std::string& n) { return named(n); });
  if (!r.shown.empty()) return r.shown;
  if (r.known) return std::to_string(r.value);
  return std::string(msg::kUnknownValue) + r.why + ")";
}

}  // namespace quorin::debugger
