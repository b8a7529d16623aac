/*
 * Turns a machine value into one short text for display, reading its cells without computing
 * anything still pending. The recursion starts at depth 0, passes through resolved cells and
 * descends into the operands of pending ones, while big numbers and failures go to helpers that
 * keep them short.
 */
#include "values.hpp"

#include "base/fatal.hpp"
#include "debug_messages.hpp"

namespace quorin::debugger {

namespace {

// At most this many digits of a large number are shown.
constexpr std::size_t kMaxDigits = 60;
// Numbers of more bits are shown by their size.
constexpr std::size_t kMaxBits = 4096;
// Pending computations are shown this many levels deep.
constexpr int kMaxDepth = 3;

std::string known(Value v) {
  // A very large number is not written out: that alone would take long.
  const std::size_t bits = mpz_sizeinbase(static_cast<const BigCell*>(v.cell())->z, 2);
  if (bits > kMaxBits) return std::string(msg::kNumberOfBits) + std::to_string(bits) + std::string(msg::kBits);
  std::string text = decimalText(v);
  // The sign counts towards this length but not towards the reported digits: -1 followed by 99
  // zeros has 101 characters, keeps its first and last 30, and reports 100.
  if (text.size() > kMaxDigits) {
    const std::size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    text = text.substr(0, kMaxDigits / 2) + "..." + text.substr(text.size() - kMaxDigits / 2) + " (" +
           std::to_string(digits) + std::string(msg::kDigits) + ")";
  }
  return text;
}

std::string failure(Fault f) {
  std::string text = renderFatal(faultError(f));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Inner line feeds become spaces so the message stays on one line.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return std::string(msg::kWouldFail) + text + std::string(msg::kWouldFailEnd);
}

std::string describeAt(Value v, int depth) {
  if (v.isSmall()) return std::to_string(v.smallValue());
  const Cell* c = v.cell();
  switch (c->kind) {
    case CellKind::Big: return known(v);
    case CellKind::Failure: return failure(static_cast<const FailureCell*>(c)->fault);
    // Depth is unchanged here, since only pending levels count towards the limit.
    case CellKind::Resolved: return describeAt(static_cast<const PendingCell*>(c)->result, depth);
    case CellKind::Pending: break;
  }
  const auto* p = static_cast<const PendingCell*>(c);
  // In (((1 + 2) + 3) + 4) + 5, all pending, the innermost sum is reached at depth 3 and replaced.
  if (depth >= kMaxDepth) return std::string(msg::kPendingDeeper);
  if (p->op == PendingOp::Alias) return describeAt(p->left, depth + 1);
  std::string text(msg::kPendingOpen);
  if (p->op == PendingOp::Retrieve) {
    text += msg::kPendingRetrieve;
    text += describeAt(p->left, depth + 1);
  } else if (p->op == PendingOp::Deferred) {
    text += msg::kPendingLine;
  } else {
    // Indexed by the operation's enum value, so the arithmetic operations must be numbered 0 to 4
    // in this order.
    static constexpr std::string_view kSigns[] = {" + ", " - ", " * ", " / ", " % "};
    text += describeAt(p->left, depth + 1);
    text += kSigns[static_cast<int>(p->op)];
    text += describeAt(p->right, depth + 1);
  }
  text += ')';
  return text;
}

}  // namespace

std::string describe(Value v) { return describeAt(v, 0); }

}  // namespace quorin::debugger
