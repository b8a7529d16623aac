// The heap accesses of a run of instructions with the addresses known at
// compile time: what the analyses of cells and bounds read a block by; and
// the folding of constant operands, which the emitter shares.
#include "tier/region_analysis.hpp"

#include "numbers/arith.hpp"
#include "tier/carry_values.hpp"

#include <optional>
#include <vector>

namespace quorin::tier {

bool foldConstant(Opcode op, std::int64_t l, std::int64_t r, std::int64_t& out) {
  bool ok = true;
  switch (op) {
    case Opcode::Plus: ok = !__builtin_add_overflow(l, r, &out); break;
    case Opcode::Minus: ok = !__builtin_sub_overflow(l, r, &out); break;
    case Opcode::Times: ok = !__builtin_mul_overflow(l, r, &out); break;
    case Opcode::Divide:
    case Opcode::Modulo:
      if (r == 0) return false;
      // The operands are small Integers: no word overflow.
      out = op == Opcode::Divide ? floorDivide(l, r) : floorModulo(l, r);
      break;
    default: return false;
  }
  return ok && Value::fitsSmall(out);
}

void forEachAccess(const Instr* code, std::uint32_t start, std::uint32_t end,
                   const std::function<void(Opcode, std::optional<std::int64_t>)>& access) {
  // The stack as far as constants go: what is below the run holds none.
  std::vector<std::optional<std::int64_t>> st;
  auto pop = [&]() -> std::optional<std::int64_t> {
    if (st.empty()) return std::nullopt;
    const auto v = st.back();
    st.pop_back();
    return v;
  };
  auto push = [&](std::optional<std::int64_t> v) { st.push_back(v); };
  for (std::uint32_t p = start; p < end; ++p) {
    const Opcode op = opAt(code, p);
    switch (op) {
      case Opcode::Push:
        st.push_back(code[p].pushValue().smallValue());
        break;
      case Opcode::Plus:
      case Opcode::Minus:
      case Opcode::Times:
      case Opcode::Divide:
      case Opcode::Modulo: {
        const auto r = pop();
        const auto l = pop();
        std::int64_t out = 0;
        st.push_back(l && r && foldConstant(op, *l, *r, out) ? std::optional<std::int64_t>(out) : std::nullopt);
        break;
      }
      case Opcode::Retrieve:
        access(op, pop());
        st.push_back(std::nullopt);
        break;
      case Opcode::Store:
      case Opcode::ReadChar: {
        if (op == Opcode::Store) pop();
        access(op, pop());
        break;
      }
      default:
        carryValues(op, pop, push, [] { return std::optional<std::int64_t>(); });
        break;
    }
  }
}

}  // namespace quorin::tier
