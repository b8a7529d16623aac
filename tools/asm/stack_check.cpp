#include "stack_check.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "stack_messages.hpp"

namespace quorin::asmtext {

namespace {

// Depths and their bounds. A bound beyond +-kUnbounded is no bound; sums
// saturate there, so that no depth overflows however deep a file nests.
using Depth = std::int64_t;
constexpr Depth kUnbounded = Depth{1} << 60;

Depth low(Depth d) { return std::max(d, -kUnbounded); }
Depth high(Depth d) { return std::min(d, kUnbounded); }
Depth addLow(Depth a, Depth b) { return a <= -kUnbounded || b <= -kUnbounded ? -kUnbounded : high(low(a + b)); }
Depth addHigh(Depth a, Depth b) { return a >= kUnbounded || b >= kUnbounded ? kUnbounded : high(low(a + b)); }

// The depths a way may have: an interval, empty when lo > hi (only ways
// that have already failed lead here).
struct Interval {
  Depth lo = 0;
  Depth hi = -1;

  bool empty() const { return lo > hi; }
  bool exact() const { return !empty() && lo == hi && hi < kUnbounded && lo > -kUnbounded; }
  bool operator==(const Interval& o) const { return (empty() && o.empty()) || (lo == o.lo && hi == o.hi); }
};

Interval hull(const Interval& a, const Interval& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

Interval plus(const Interval& a, const Interval& b) {
  if (a.empty() || b.empty()) return {};
  return {addLow(a.lo, b.lo), addHigh(a.hi, b.hi)};
}

// Reached at all (through calls, jumps and running on, whatever the
// depths), and with which depths.
struct State {
  bool reached = false;
  Interval depth;

  bool operator==(const State& o) const { return reached == o.reached && depth == o.depth; }
};

// After this many changes a bound that still moves is taken as no bound,
// so that every loop of the flow settles.
constexpr int kChangesBeforeWidening = 3;

// Joins `s` into `into`; after enough changes, a bound that moved goes to
// no bound. True when `into` changed.
bool joinWidening(State& into, const State& s, int& changes) {
  State joined{into.reached || s.reached, hull(into.depth, s.depth)};
  if (joined == into) return false;
  if (++changes > kChangesBeforeWidening && !into.depth.empty()) {
    if (joined.depth.lo < into.depth.lo) joined.depth.lo = -kUnbounded;
    if (joined.depth.hi > into.depth.hi) joined.depth.hi = kUnbounded;
  }
  into = joined;
  return true;
}

// How control leaves a statement.
enum class Flow : std::uint8_t { Next, Jump, Branch, Call, Return, End };

struct Node {
  Flow flow = Flow::Next;
  Depth needs = 0;   // values the statement pops
  Depth leaves = 0;  // values it pushes in their place
  int target = -1;   // for a transfer: the statement of its label's first Label; -1 for none
  bool isLabel = false;
};

// One statement as reached within one context.
struct Slot {
  State in;          // depths relative to the context's entry
  State seen;        // `in` when last processed (for widening at Labels)
  int changes = 0;
  bool queued = false;
  bool registered = false;  // a Call: on its callee's list of callers
};

// The outermost code (context 0, entered at the start with an empty stack)
// or one Call target (entered by its Calls). Depths inside a context are
// relative to its entry; `entry` holds the absolute depths it is entered
// with.
struct Context {
  int start = 0;  // its first statement: the Call target's Label (0 for the outermost code)
  State entry;
  State exit;  // at its Returns, relative to the entry
  int entryChanges = 0;
  int exitChanges = 0;
  std::unordered_map<int, Slot> slots;
  std::priority_queue<int, std::vector<int>, std::greater<>> work;  // statement order: runs settle in one pass
  std::vector<std::pair<int, int>> callers;  // (context, statement) of the Calls into it
  bool queued = false;
};

// Warnings in order of line and column.
bool earlier(const Diagnostic& a, const Diagnostic& b) { return a.line != b.line ? a.line < b.line : a.column < b.column; }

// A statement as the checker reads it.
struct Stmt {
  bool print = false;       // a print line: runs on, the stack as it was
  Opcode op = Opcode::End;  // otherwise its instruction
  std::string label;        // Label, Call, Jump, If: the label's identity
  std::string labelText;    // the label as written
  std::string text;         // the instruction as messages quote it: "Call setup"
  Span where;               // its instruction words (or directive)
  Span argument;            // its number or label
};

int endOf(const Span& s) { return s.column + s.length; }

// The statements of an assembly for the checker; false when it cannot read
// them (raw or bytes lines, labels that do not line up with their lines).
bool readStatements(const Assembly& a, std::vector<Stmt>& out) {
  std::size_t mention = 0;
  out.reserve(a.statements.size());
  for (const Statement& s : a.statements) {
    Stmt& t = out.emplace_back();
    t.where = s.words;
    t.argument = s.argument;
    if (s.kind == LineKind::Print) {
      t.print = true;
      t.text = "print";
      continue;
    }
    if (s.kind != LineKind::Instruction) return false;
    t.op = s.op;
    t.text = info(s.op).text;
    switch (info(s.op).arg) {
      case ArgKind::None: break;
      case ArgKind::Number: t.text += " " + s.value; break;
      case ArgKind::Label: {
        if (mention >= a.labels.size() || a.labels[mention].span.line != s.words.line) return false;
        const LabelMention& m = a.labels[mention++];
        t.label = m.key;
        t.labelText = m.written;
        t.text += " " + m.written;
        break;
      }
    }
  }
  return mention == a.labels.size();
}

class Checker {
 public:
  explicit Checker(std::vector<Stmt> statements) : st_(std::move(statements)), n_(static_cast<int>(st_.size())) {}

  StackCheck run() {
    StackCheck out;
    buildNodes();
    if (n_ > 0 && !settle()) {
      out.complete = false;
      for (int i = 0; i < n_; ++i)
        if (neverNamed(i)) warnNeverNamed(out, i);
      return out;
    }
    collect();
    warnTooShort(out);
    warnCallTargets(out);
    warnUnneeded(out);
    sortWarnings(out);
    int line = 0;
    for (std::size_t i = 0; i < st_.size(); ++i) {
      if (st_[i].where.line == line) continue;
      line = st_[i].where.line;
      if (seen_[i].live.exact()) out.depths.push_back({line, st_[i].where.column, seen_[i].live.lo});
    }
    return out;
  }

 private:
  void buildNodes() {
    for (int i = 0; i < n_; ++i)
      if (!st_[i].print && st_[i].op == Opcode::Label) firstLabel_.emplace(st_[i].label, i);
    nodes_.resize(st_.size());
    for (int i = 0; i < n_; ++i) {
      const Stmt& s = st_[i];
      Node& node = nodes_[i];
      if (s.print) continue;  // runs on, the stack as it was
      const OpcodeInfo& oi = info(s.op);
      node.needs = oi.values;
      node.leaves = oi.leaves;
      node.isLabel = s.op == Opcode::Label;
      if (oi.arg == ArgKind::Label && !node.isLabel) {
        named_.insert(s.label);
        const auto t = firstLabel_.find(s.label);
        node.target = t == firstLabel_.end() ? -1 : t->second;
      }
      switch (s.op) {
        case Opcode::Jump: node.flow = Flow::Jump; break;
        case Opcode::IfZero:
        case Opcode::IfNegative: node.flow = Flow::Branch; break;
        case Opcode::Call:
          node.flow = Flow::Call;
          if (node.target >= 0) callTargets_.push_back(node.target);
          break;
        case Opcode::Return: node.flow = Flow::Return; break;
        case Opcode::End: node.flow = Flow::End; break;
        default: break;
      }
    }
  }

  // The context of the Call target at statement `target`, made on first use.
  int contextOf(int target) {
    const auto [at, made] = contextAt_.emplace(target, static_cast<int>(contexts_.size()));
    if (made) contexts_.emplace_back().start = target;
    return at->second;
  }

  void enqueue(int c, int i) {
    Context& ctx = contexts_[static_cast<std::size_t>(c)];
    Slot& slot = ctx.slots[i];
    if (!slot.queued) {
      slot.queued = true;
      ctx.work.push(i);
    }
    if (!ctx.queued) {
      ctx.queued = true;
      pending_.push_back(c);
    }
  }

  // A way from statement `from` reaches statement `i` of context `c`.
  void reach(int c, int i, const State& s, int from, bool runningOn) {
    if (i >= n_) return;  // past the last statement: the run fails there
    // Running on counts where a way that has not failed does it.
    if (runningOn && ranOnFrom_[static_cast<std::size_t>(i)] < 0 && !s.depth.empty() &&
        !contexts_[static_cast<std::size_t>(c)].entry.depth.empty())
      ranOnFrom_[static_cast<std::size_t>(i)] = from;
    const auto [at, made] = contexts_[static_cast<std::size_t>(c)].slots.try_emplace(i);
    if (made) ++slotCount_;
    Slot& slot = at->second;
    const State joined{true, hull(slot.in.depth, s.depth)};
    if (joined == slot.in) return;
    slot.in = joined;
    enqueue(c, i);
  }

  // Follows every way until nothing changes. False when that takes more
  // work or memory than a file of this size should: a statement is then
  // reached in many contexts (code that many Call targets share), and the
  // checker gives up rather than hold them all.
  bool settle() {
    ranOnFrom_.assign(st_.size(), -1);
    contexts_.emplace_back();
    contexts_[0].entry = {true, {0, 0}};
    reach(0, 0, {true, {0, 0}}, -1, false);
    const std::size_t stepBudget = 32 * st_.size() + 4096;
    const std::size_t slotBudget = 4 * st_.size() + 4096;
    std::size_t steps = 0;
    while (!pending_.empty()) {
      const int c = pending_.front();
      pending_.pop_front();
      Context& ctx = contexts_[static_cast<std::size_t>(c)];
      while (!ctx.work.empty()) {
        const int i = ctx.work.top();
        ctx.work.pop();
        if (++steps > stepBudget || slotCount_ > slotBudget) return false;
        step(c, i);
      }
      ctx.queued = false;
    }
    return true;
  }

  void step(int c, int i) {
    Context& ctx = contexts_[static_cast<std::size_t>(c)];
    Slot& slot = ctx.slots[i];
    slot.queued = false;
    const Node& node = nodes_[static_cast<std::size_t>(i)];
    if (node.isLabel && !(slot.in == slot.seen)) {
      State widened = slot.seen;
      joinWidening(widened, slot.in, slot.changes);
      slot.in = widened;
      slot.seen = widened;
    }
    const State out{true, after(ctx, slot.in.depth, node)};
    switch (node.flow) {
      case Flow::Next: reach(c, i + 1, out, i, true); break;
      case Flow::Jump:
        if (node.target >= 0) reach(c, node.target, out, i, false);
        break;
      case Flow::Branch:
        reach(c, i + 1, out, i, true);
        if (node.target >= 0) reach(c, node.target, out, i, false);
        break;
      case Flow::Call: call(c, i, out, node.target); break;
      case Flow::Return:
        if (c != 0 && joinWidening(ctx.exit, out, ctx.exitChanges))
          for (const auto& [caller, at] : ctx.callers) enqueue(caller, at);
        break;
      case Flow::End: break;
    }
  }

  // The relative depths after a statement entered with `in`, within `ctx`:
  // only the ways that had what it needs go on.
  static Interval after(const Context& ctx, const Interval& in, const Node& node) {
    const Interval entry = ctx.entry.depth;
    if (in.empty() || entry.empty()) return {};
    const Interval absolute = plus(entry, in);
    if (absolute.hi < node.needs) return {};  // every way fails here
    // A way that goes on held at least `needs` values: relative to the
    // entry, at least needs - entry.hi.
    const Depth floor = std::max(in.lo, addLow(node.needs, -entry.hi));
    const Depth effect = node.leaves - node.needs;
    return {addLow(floor, effect), addHigh(in.hi, effect)};
  }

  void call(int c, int i, const State& out, int target) {
    if (target < 0) return;  // no Label defines it: the Call fails
    const int g = contextOf(target);
    Context& ctx = contexts_[static_cast<std::size_t>(c)];
    Context& callee = contexts_[static_cast<std::size_t>(g)];
    Interval absolute = plus(ctx.entry.depth, out.depth);
    if (!absolute.empty()) absolute.lo = std::max<Depth>(absolute.lo, 0);
    const Interval before = callee.entry.depth;
    if (joinWidening(callee.entry, {true, absolute}, callee.entryChanges)) {
      if (!(callee.entry.depth == before))
        for (auto& [at, slot] : callee.slots) enqueue(g, at);
      reach(g, target, {true, {0, 0}}, -1, false);
    }
    Slot& slot = ctx.slots[i];
    if (!slot.registered) {
      slot.registered = true;
      callee.callers.emplace_back(c, i);
    }
    if (callee.exit.reached) reach(c, i + 1, {true, plus(out.depth, callee.exit.depth)}, i, true);
  }

  // What every context says of each statement.
  struct Seen {
    bool reached = false;
    Interval live;  // absolute depths of the ways that have not failed
    bool outermost = false;  // reached by such a way with no Call in progress
    bool called = false;     // reached by such a way inside a Call
    int context = -1;        // the one context of those ways; -2 for several
  };

  void collect() {
    seen_.assign(st_.size(), {});
    for (std::size_t c = 0; c < contexts_.size(); ++c) {
      const Context& ctx = contexts_[c];
      for (const auto& [i, slot] : ctx.slots) {
        Seen& s = seen_[static_cast<std::size_t>(i)];
        s.reached = true;
        Interval absolute = plus(ctx.entry.depth, slot.in.depth);
        if (absolute.empty()) continue;
        absolute.lo = std::max<Depth>(absolute.lo, 0);
        s.live = hull(s.live, absolute);
        (c == 0 ? s.outermost : s.called) = true;
        s.context = s.context == -1 || s.context == static_cast<int>(c) ? static_cast<int>(c) : -2;
      }
    }
  }

  static void add(StackCheck& out, const Span& where, std::string message, bool unneeded = false) {
    Diagnostic& d = out.warnings.emplace_back(Diagnostic{where.line, where.column, std::move(message), where.length, {}});
    d.unneeded = unneeded;
  }

  // The Call that the straight run of statements ending before `i` starts
  // with, if any: "after `Call setup`".
  int callBefore(int i) const {
    for (int j = i - 1; j >= 0; --j) {
      const Stmt& s = st_[static_cast<std::size_t>(j)];
      if (s.print) continue;
      if (s.op == Opcode::Call) return j;
      if (nodes_[static_cast<std::size_t>(j)].flow != Flow::Next || s.op == Opcode::Label) return -1;
    }
    return -1;
  }

  // "in `f`, called from lines 2 and 4, " for a statement that only the
  // ways inside one Call target reach: the Calls into it that a way reaches.
  std::string calledFrom(int context) const {
    if (context <= 0) return {};
    const Context& ctx = contexts_[static_cast<std::size_t>(context)];
    std::vector<int> lines;
    for (const auto& [caller, at] : ctx.callers) {
      const Context& from = contexts_[static_cast<std::size_t>(caller)];
      if (from.entry.depth.empty() || from.slots.at(at).in.depth.empty()) continue;
      lines.push_back(st_[static_cast<std::size_t>(at)].where.line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    if (lines.empty()) return {};
    std::string m = std::string(msg::kInCallee) + st_[static_cast<std::size_t>(ctx.start)].labelText +
                    std::string(lines.size() == 1 ? msg::kCalledFromLine : msg::kCalledFromLines);
    constexpr std::size_t kListed = 3;
    for (std::size_t k = 0; k < lines.size() && k < kListed; ++k) {
      if (k > 0) m += k + 1 == lines.size() ? msg::kListAnd : msg::kListComma;
      m += std::to_string(lines[k]);
    }
    if (lines.size() > kListed) m += msg::kListOthers;
    return m + std::string(msg::kCalledFromEnd);
  }

  void warnTooShort(StackCheck& out) const {
    for (int i = 0; i < n_; ++i) {
      const Stmt& s = st_[static_cast<std::size_t>(i)];
      const Seen& seen = seen_[static_cast<std::size_t>(i)];
      if (s.print || seen.live.empty()) continue;
      if (s.op == Opcode::Return) {
        if (seen.outermost && !seen.called) add(out, s.where, std::string(msg::kReturnWithoutCall));
        continue;
      }
      const Depth needs = nodes_[static_cast<std::size_t>(i)].needs;
      if (seen.live.hi >= needs) continue;
      std::string m = calledFrom(seen.context);
      if (const int j = callBefore(i); j >= 0)
        m = std::string(msg::kAfterCall) + st_[static_cast<std::size_t>(j)].text + std::string(msg::kAfterCallEnd);
      if (seen.live.hi == 0) {
        m += msg::kStackEmpty;
      } else {
        m += msg::kStackHolds;
        if (seen.live.lo != seen.live.hi) m += msg::kAtMost;
        m += std::to_string(seen.live.hi);
        m += seen.live.hi == 1 ? msg::kOneValue : msg::kValues;
      }
      m += msg::kOnEveryWayNeeds;
      m += s.text;
      m += msg::kNeeds;
      m += std::to_string(needs);
      add(out, s.where, std::move(m));
    }
  }

  void warnCallTargets(StackCheck& out) const {
    std::vector<int> targets = callTargets_;
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (const int t : targets) {
      const Stmt& s = st_[static_cast<std::size_t>(t)];
      const std::string named = std::string(msg::kCallTarget) + s.labelText;
      if (t == 0) {
        add(out, s.argument, named + std::string(msg::kEnteredAtStart));
        continue;
      }
      const int from = ranOnFrom_[static_cast<std::size_t>(t)];
      if (from < 0) continue;
      const Stmt& f = st_[static_cast<std::size_t>(from)];
      std::string m = named + std::string(msg::kRunOnFromLine) + std::to_string(f.where.line);
      if (!f.text.empty()) m += std::string(msg::kRunOnFrom) + f.text + std::string(msg::kRunOnFromEnd);
      add(out, s.argument, std::move(m));
    }
  }

  // A Label that is the first of its label and that no transfer names.
  bool neverNamed(int i) const {
    const Stmt& s = st_[static_cast<std::size_t>(i)];
    return !s.print && s.op == Opcode::Label && named_.count(s.label) == 0 &&
           firstLabel_.at(s.label) == i;
  }

  void warnNeverNamed(StackCheck& out, int i) const {
    const Stmt& s = st_[static_cast<std::size_t>(i)];
    add(out, s.argument, std::string(msg::kNeverNamed) + s.labelText + std::string(msg::kNeverNamedEnd), true);
  }

  // Labels never named where code is reached; for each run of statements
  // that nothing reaches, one warning over the whole run (with the label it
  // starts with, when that is never named). A run of Labels and Ends only
  // does nothing (an End kept after a Call that never returns, say), and
  // only its labels that are never named are pointed out.
  void warnUnneeded(StackCheck& out) const {
    for (int i = 0; i < n_;) {
      if (seen_[static_cast<std::size_t>(i)].reached) {
        if (neverNamed(i)) warnNeverNamed(out, i);
        ++i;
        continue;
      }
      int j = i;
      bool doesNothing = true;
      for (; j < n_ && !seen_[static_cast<std::size_t>(j)].reached; ++j)
        doesNothing = doesNothing && (nodes_[static_cast<std::size_t>(j)].isLabel ||
                                      nodes_[static_cast<std::size_t>(j)].flow == Flow::End);
      if (doesNothing) {
        for (int k = i; k < j; ++k)
          if (neverNamed(k)) warnNeverNamed(out, k);
        i = j;
        continue;
      }
      const Stmt& first = st_[static_cast<std::size_t>(i)];
      const Stmt& last = st_[static_cast<std::size_t>(j - 1)];
      const int lastLine = last.where.line;
      const int lastEnd = last.argument.length > 0 ? endOf(last.argument) : endOf(last.where);
      std::string m = neverNamed(i) ? std::string(msg::kNeverNamed) + first.labelText + std::string(msg::kNeverNamedUnreachable)
                                    : std::string(msg::kUnreachable);
      Span whole = first.where;
      if (lastLine != whole.line) {
        m += std::string(msg::kLinesFrom) + std::to_string(whole.line) + std::string(msg::kLinesTo) +
             std::to_string(lastLine) + std::string(msg::kLinesEnd);
      } else {
        whole.length = lastEnd - whole.column;
      }
      add(out, whole, std::move(m), true);
      if (lastLine != whole.line) {
        out.warnings.back().endLine = lastLine;
        out.warnings.back().endColumn = lastEnd;
      }
      i = j;
    }
  }

  static void sortWarnings(StackCheck& out) { std::stable_sort(out.warnings.begin(), out.warnings.end(), earlier); }

  const std::vector<Stmt> st_;
  const int n_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> firstLabel_;  // label: the statement of its first Label
  std::unordered_set<std::string> named_;
  std::vector<int> callTargets_;
  std::deque<Context> contexts_;
  std::unordered_map<int, int> contextAt_;
  std::deque<int> pending_;
  std::size_t slotCount_ = 0;
  std::vector<int> ranOnFrom_;
  std::vector<Seen> seen_;
};

}  // namespace

StackCheck checkStack(const Assembly& assembly) {
  std::vector<Stmt> statements;
  if (!assembly.ok() || !readStatements(assembly, statements)) {
    StackCheck none;
    none.complete = false;
    return none;
  }
  return Checker{std::move(statements)}.run();
}

std::vector<Diagnostic> allWarnings(const Assembly& assembly, const StackCheck& check) {
  std::vector<Diagnostic> all = assembly.warnings;
  all.insert(all.end(), check.warnings.begin(), check.warnings.end());
  std::stable_sort(all.begin(), all.end(), earlier);
  return all;
}

std::int64_t depthBeforeLine(const StackCheck& check, int line) {
  const auto at = std::lower_bound(check.depths.begin(), check.depths.end(), line,
                                   [](const StackDepth& d, int l) { return d.line < l; });
  return at != check.depths.end() && at->line == line ? at->depth : -1;
}

}  // namespace quorin::asmtext
