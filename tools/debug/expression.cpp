/*
 * Turns the text of a debugger expression into a tree once, then works out its value against a
 * machine state as often as asked. Expression::parse runs the Parser, whose tree a Parsed object
 * then owns; evaluate walks it with eval. Mistakes in the text are found by the parser and
 * returned through the error string. What depends on the run, such as an absent stack entry, an
 * unknown name or a pending value, comes back as a Result that is not known and says why.
 */
#include "expression.hpp"

#include <cctype>
#include <charconv>
#include <vector>

#include "debug_messages.hpp"
#include "session_util.hpp"
#include "values.hpp"

namespace quorin::debugger {

namespace {

// Deeper nesting than this, or more operators, is refused (the evaluation
// recurses on both).
constexpr int kMostDepth = 64;
// The depth limit does not bound a chain: 1+1+1 stays at one parsing depth but makes a tree that
// leans left, one level per operator, and eval recurses down it. With 500 plus signs there are 501
// numbers and 1001 nodes, one too many.
constexpr std::size_t kMostNodes = 1000;

enum class Kind : std::uint8_t {
  Number, Top, Stack, Heap, Depth, Name,
  Negate, Not, Plus, Minus, Times, Divide, Modulo,
  Less, LessEq, Greater, GreaterEq, Equal, NotEqual, And, Or,
};

// The kind decides which fields count: number for Number, name for Name, a alone for Negate, Not
// and the index of Top, Stack and Heap, both a and b for the two-sided operators. Depth uses none.
struct Node {
  Kind kind;
  std::int64_t number = 0;
  std::string name;
  std::unique_ptr<Node> a, b;
};

using Result = Expression::Result;

Result unknown(std::string why) {
  Result r;
  r.why = std::move(why);
  return r;
}

Result knownResult(std::int64_t v) {
  Result r;
  r.known = true;
  r.value = v;
  return r;
}

// A machine value: known when small (or a small result carried out).
Result ofValue(Value v) {
  Result r;
  // Described before it is resolved, so a pending value is still shown as pending even when its
  // number is known.
  r.shown = describe(v);
  const Value settled = resolvedOrSelf(v);
  if (settled.isSmall()) {
    r.known = true;
    r.value = settled.smallValue();
  } else if (settled.cell()->kind == CellKind::Big) {
    r.why = std::string(msg::kExprTooLarge);
  } else if (settled.cell()->kind == CellKind::Failure) {
    r.why = std::string(msg::kExprFails);
  } else {
    r.why = std::string(msg::kExprNotKnown);
  }
  return r;
}

// Recursive descent, one method per level from loosest to tightest: orExpr, andExpr, cmp, sum,
// term, unary, atom. A method that returns null has recorded an error first, and all() drops the
// whole tree on an error, so a node with a missing operand does not reach eval. One Parser reads
// one text, as at_ and error_ are not reset.
class Parser {
 public:
  explicit Parser(const std::string& text) : t_(text) {}

  std::unique_ptr<Node> all(std::string& error) {
    auto n = orExpr(0);
    skip();
    // Text left over is an error. In 1 < 2 < 3 cmp takes one comparison, so "< 3" is reported
    // here.
    if (n && at_ != t_.size()) fail(std::string(msg::kExprUnexpected) + t_.substr(at_, 12));
    if (!error_.empty()) {
      error = error_;
      return nullptr;
    }
    return n;
  }

 private:
  void fail(std::string what) {
    // The first error is the cause; later ones, such as a missing bracket after a bad operand,
    // follow from it.
    if (error_.empty()) error_ = std::move(what);
  }
  void skip() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t')) ++at_;
  }
  bool eat(std::string_view op) {
    skip();
    if (t_.compare(at_, op.size(), op) != 0) return false;
    // "<" is not the start of "<=", nor "!" of "!=".
    if (op.size() == 1 && at_ + 1 < t_.size() && t_[at_ + 1] == '=' && (op == "<" || op == ">" || op == "!"))
      return false;
    at_ += op.size();
    return true;
  }
  std::unique_ptr<Node> make(Kind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b = nullptr) {
    if (++nodes_ > kMostNodes) fail(std::string(msg::kExprTooLong));
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }
  bool deep(int depth) {
    // Depths 0 to 64 pass. A minus or ! adds one and a pair of brackets two, so 32 nested brackets
    // are accepted and 33 are refused.
    if (depth <= kMostDepth) return false;
    fail(std::string(msg::kExprTooDeep));
    return true;
  }

  std::unique_ptr<Node> orExpr(int d) {
    if (deep(d)) return nullptr;
    static constexpr std::pair<std::string_view, Kind> kOps[] = {{"||", Kind::Or}};
    return chain(d, kOps, &Parser::andExpr);
  }
  std::unique_ptr<Node> andExpr(int d) {
    static constexpr std::pair<std::string_view, Kind> kOps[] = {{"&&", Kind::And}};
    return chain(d, kOps, &Parser::cmp);
  }
  std::unique_ptr<Node> cmp(int d) {
    auto l = sum(d);
    static constexpr std::pair<std::string_view, Kind> kOps[] = {
        {"<=", Kind::LessEq}, {">=", Kind::GreaterEq}, {"==", Kind::Equal}, {"!=", Kind::NotEqual},
        {"<", Kind::Less},    {">", Kind::Greater}};
    for (const auto& [op, kind] : kOps)
      if (l && eat(op)) return make(kind, std::move(l), sum(d));
    return l;
  }
  // A left-associative chain of operands apart by the operators of `ops`.
  template <std::size_t N>
  std::unique_ptr<Node> chain(int d, const std::pair<std::string_view, Kind> (&ops)[N],
                              std::unique_ptr<Node> (Parser::*operand)(int)) {
    auto l = (this->*operand)(d);
    // Each round wraps the tree so far as the left operand: 7-2-1 becomes (7-2)-1, which is 4. An
    // error ends the loop at once.
    for (bool more = true; l && more && error_.empty();) {
      more = false;
      for (const auto& [op, kind] : ops) {
        if (eat(op)) {
          l = make(kind, std::move(l), (this->*operand)(d));
          more = true;
          break;
        }
      }
    }
    return l;
  }
  std::unique_ptr<Node> sum(int d) {
    static constexpr std::pair<std::string_view, Kind> kOps[] = {{"+", Kind::Plus}, {"-", Kind::Minus}};
    return chain(d, kOps, &Parser::term);
  }
  std::unique_ptr<Node> term(int d) {
    static constexpr std::pair<std::string_view, Kind> kOps[] = {
        {"*", Kind::Times}, {"/", Kind::Divide}, {"%", Kind::Modulo}};
    return chain(d, kOps, &Parser::unary);
  }
  std::unique_ptr<Node> unary(int d) {
    if (deep(d)) return nullptr;
    if (eat("-")) return make(Kind::Negate, unary(d + 1));
    if (eat("!")) return make(Kind::Not, unary(d + 1));
    return atom(d + 1);
  }
  std::unique_ptr<Node> index(Kind k, int d) {
    if (!eat("[")) {
      fail(std::string(msg::kExprNeedsIndex));
      return nullptr;
    }
    auto n = make(k, orExpr(d + 1));
    if (!eat("]")) fail(std::string(msg::kExprNeedsClose) + "]");
    return n;
  }
  std::unique_ptr<Node> atom(int d) {
    skip();
    if (at_ >= t_.size()) {
      fail(std::string(msg::kExprMissing));
      return nullptr;
    }
    if (eat("(")) {
      auto n = orExpr(d + 1);
      if (!eat(")")) fail(std::string(msg::kExprNeedsClose) + ")");
      return n;
    }
    const char c = t_[at_];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = at_;
      while (end < t_.size() && std::isdigit(static_cast<unsigned char>(t_[end]))) ++end;
      auto n = make(Kind::Number, nullptr);
      const auto [p, ec] = std::from_chars(t_.data() + at_, t_.data() + end, n->number);
      // from_chars catches what 64 bits cannot hold; the last test applies the narrower limit of a
      // small value.
      if (ec != std::errc() || p != t_.data() + end || n->number > Value::kSmallMax) {
        fail(std::string(msg::kExprTooLarge));
        return nullptr;
      }
      at_ = end;
      return n;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = at_;
      while (end < t_.size() &&
             (std::isalnum(static_cast<unsigned char>(t_[end])) || t_[end] == '_' || t_[end] == '.'))
        ++end;
      const std::string word = t_.substr(at_, end - at_);
      at_ = end;
      // The reserved words are tested before names, so a cell called top, stack, heap or depth can
      // be reached by its address but not by its name. A bare top becomes top[0], since a new
      // Number node holds 0.
      if (word == "top") {
        skip();
        if (at_ < t_.size() && t_[at_] == '[') return index(Kind::Top, d);
        return make(Kind::Top, make(Kind::Number, nullptr));
      }
      if (word == "stack") return index(Kind::Stack, d);
      if (word == "heap") return index(Kind::Heap, d);
      if (word == "depth") return make(Kind::Depth, nullptr);
      // The name is not looked up here, so a misspelt one parses and shows up at evaluation.
      auto n = make(Kind::Name, nullptr);
      n->name = word;
      return n;
    }
    fail(std::string(msg::kExprUnexpected) + t_.substr(at_, 12));
    return nullptr;
  }

  // A reference: the text has to outlive the parser. Parsed keeps its own copy.
  const std::string& t_;
  std::size_t at_ = 0;
  std::size_t nodes_ = 0;
  std::string error_;
};

// Floor division and a remainder with the divisor's sign, as the machine's.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  // C++ division rounds toward zero, so an inexact quotient with operands of unlike sign is
  // lowered by one: -7/2 gives -3, then -4, and the remainder is -7 - (-4*2) = 1. b must not be 0;
  // eval checks that first.
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Result eval(const Node& n, const VMState& s, const NameLookup& names) {
  const std::size_t size = s.valstack.size();
  auto fits = [](std::int64_t v) { return Value::fitsSmall(v); };
  switch (n.kind) {
    case Kind::Number: return knownResult(n.number);
    case Kind::Depth: return knownResult(static_cast<std::int64_t>(size));
    case Kind::Top:
    case Kind::Stack: {
      const Result k = eval(*n.a, s, names);
      if (!k.known) return k;
      // Also keeps the subtraction below from wrapping: with 3 entries top[0] is index 2 and
      // top[2] index 0, while an empty stack has no entry for either word.
      if (k.value < 0 || static_cast<std::uint64_t>(k.value) >= size) return unknown(std::string(msg::kExprNoEntry));
      const std::size_t index =
          n.kind == Kind::Top ? size - 1 - static_cast<std::size_t>(k.value) : static_cast<std::size_t>(k.value);
      return ofValue(s.valstack.base()[index]);
    }
    case Kind::Heap:
    case Kind::Name: {
      std::int64_t address;
      if (n.kind == Kind::Name) {
        const std::optional<Named> named = names ? names(n.name) : std::nullopt;
        if (!named) return unknown(std::string(msg::kExprNoName) + n.name);
        if (named->kind == Named::Kind::Constant) return knownResult(named->value);
        address = named->value;
      } else {
        const Result a = eval(*n.a, s, names);
        if (!a.known) return a;
        address = a.value;
      }
      if (address < 0) return unknown(std::string(msg::kExprNegativeCell));
      const Value v = s.memory.retrieve(Value::small(address));
      Result r = ofValue(v);
      // A cell never stored comes back as a failure value; without this case it would be explained
      // as one that fails when needed.
      if (!v.isSmall() && v.cell()->kind == CellKind::Failure &&
          static_cast<const FailureCell*>(v.cell())->fault == Fault::IndexTooLarge) {
        r.shown = describeCell(v);
        r.why = std::string(msg::kExprNotStored);
      }
      // Released after the last use of v. A stack entry is read in place above and is not
      // released.
      release(v);
      return r;
    }
    case Kind::Negate: {
      Result a = eval(*n.a, s, names);
      if (!a.known) return a;
      if (!fits(-a.value)) return unknown(std::string(msg::kExprTooLarge));
      return knownResult(-a.value);
    }
    case Kind::Not: {
      Result a = eval(*n.a, s, names);
      if (!a.known) return a;
      return knownResult(a.value == 0 ? 1 : 0);
    }
    default: break;
  }
  // Both sides are looked at; && and || need both known, save that a
  // known false (true) left side decides.
  const Result l = eval(*n.a, s, names);
  // 0 && heap[99] is 0 even if that cell was never stored, but heap[99] && 0 is unknown, since an
  // unknown left side decides nothing.
  if (n.kind == Kind::And && l.known && l.value == 0) return knownResult(0);
  if (n.kind == Kind::Or && l.known && l.value != 0) return knownResult(1);
  const Result r = eval(*n.b, s, names);
  if (!l.known) return unknown(l.why);
  if (!r.known) return unknown(r.why);
  const std::int64_t a = l.value, b = r.value;
  std::int64_t v = 0;
  switch (n.kind) {
    case Kind::Plus: v = a + b; break;  // both are within 63 bits
    case Kind::Minus: v = a - b; break;
    case Kind::Times:
      // A product of two 63-bit numbers can exceed 64 bits, unlike a sum, so it is checked here
      // before the narrower check at the end.
      if (__builtin_mul_overflow(a, b, &v)) return unknown(std::string(msg::kExprTooLarge));
      break;
    case Kind::Divide:
    case Kind::Modulo:
      if (b == 0) return unknown(std::string(msg::kExprDivideByZero));
      v = n.kind == Kind::Divide ? floorDiv(a, b) : a - floorDiv(a, b) * b;
      break;
    case Kind::Less: return knownResult(a < b);
    case Kind::LessEq: return knownResult(a <= b);
    case Kind::Greater: return knownResult(a > b);
    case Kind::GreaterEq: return knownResult(a >= b);
    case Kind::Equal: return knownResult(a == b);
    case Kind::NotEqual: return knownResult(a != b);
    case Kind::And: return knownResult(a != 0 && b != 0);
    case Kind::Or: return knownResult(a != 0 || b != 0);
    default: break;
  }
  if (!fits(v)) return unknown(std::string(msg::kExprTooLarge));
  return knownResult(v);
}

class Parsed final : public Expression {
 public:
  Parsed(std::string text, std::unique_ptr<Node> root) : root_(std::move(root)) { text_ = std::move(text); }
  Result evaluate(const VMState& s, const NameLookup& names) const override {
    Result r = eval(*root_, s, names);
    // Only a lone machine value keeps its own shown form.
    const bool lone = root_->kind == Kind::Top || root_->kind == Kind::Stack || root_->kind == Kind::Heap ||
                      root_->kind == Kind::Name;
    // An unknown operand is passed up whole, with its shown form; without this, -top on a pending
    // entry would be displayed as the entry itself.
    if (!lone) r.shown.clear();
    return r;
  }

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace

std::unique_ptr<Expression> Expression::parse(const std::string& text, std::string& error) {
  Parser p(text);
  std::unique_ptr<Node> root = p.all(error);
  if (!root) {
    if (error.empty()) error = std::string(msg::kExprMissing);
    return nullptr;
  }
  return std::make_unique<Parsed>(text, std::move(root));
}

}  // namespace quorin::debugger
