/*
 * Turns tokens into one instruction per call: it walks a tree of opcodes built at compile time,
 * then reads the literal that the opcode's argument kind asks for. Tokens are consumed as they are
 * read and not put back, so each call starts where the last one stopped.
 */
#include "front/decoder.hpp"

#include <array>

#include "front/literals.hpp"

namespace quorin {
namespace {

// The opcode tree, built at compile time from the instruction table: each
// node maps the next token to a child node, to a complete opcode, or to
// nothing (an unrecognised start).
struct OpcodeTree {
  // A table that needs more nodes would index past the array during constant evaluation, which
  // fails to compile.
  static constexpr int kMaxNodes = 32;
  static constexpr int kNone = -1;
  // entry >= 0: child node; entry <= -2: opcode (-2 - entry); kNone: unrecognised
  std::array<std::array<int, 3>, kMaxNodes> next{};
  int nodes = 1;
};

// The decoder indexes the same tree by the token's enum value, so both numberings must agree.
constexpr int tokenIndex(char c) { return c == 'A' ? 0 : c == 'B' ? 1 : 2; }

constexpr OpcodeTree buildTree() {
  OpcodeTree tree;
  for (auto& node : tree.next) node = {OpcodeTree::kNone, OpcodeTree::kNone, OpcodeTree::kNone};
  for (int op = 0; op < kLanguageOpcodes; ++op) {
    const std::string_view tokens = kOpcodeInfo[op].tokens;
    int node = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      int& slot = tree.next[node][tokenIndex(tokens[i])];
      if (i + 1 == tokens.size()) {
        // A throw reached while kTree is built stops compilation. No opcode can therefore begin
        // another, and decoding may stop at the first complete one without looking ahead.
        if (slot != OpcodeTree::kNone) throw "an opcode is a prefix of another";
        // Opcode 0 is stored as -2 and opcode 5 as -7, clear of kNone; the same subtraction gives
        // the opcode back.
        slot = -2 - op;
      } else {
        if (slot == OpcodeTree::kNone) slot = tree.nodes++;
        if (slot < 0) throw "an opcode is a prefix of another";
        node = slot;
      }
    }
  }
  return tree;
}

constexpr OpcodeTree kTree = buildTree();

}  // namespace

Decoded Decoder::next() {
  Decoded d;
  std::optional<Token> t = tokens_.next();
  if (!t) return d;  // EndOfProgram
  int node = 0;
  for (;;) {
    const int entry = kTree.next[node][static_cast<int>(*t)];
    if (entry == OpcodeTree::kNone) {
      d.status = DecodeStatus::Unrecognised;
      return d;
    }
    if (entry <= -2) {
      d.instr.op = static_cast<Opcode>(-2 - entry);
      break;
    }
    node = entry;
    t = tokens_.next();
    if (!t) {
      d.status = DecodeStatus::Unrecognised;
      return d;
    }
  }
  d.status = DecodeStatus::Decoded;
  switch (info(d.instr.op).arg) {
    case ArgKind::None:
      break;
    case ArgKind::Number: {
      const NumberLiteral n = scanNumber(tokens_);
      d.instr.arg = n.value.bits;
      d.cutOff = n.cutOff;
      d.cutOffFault = Fault::ParseNum;
      break;
    }
    case ArgKind::Label: {
      const LabelLiteral l = scanLabel(tokens_);
      d.instr.arg = kUnresolved;
      if (l.cutOff) {
        // A cut-off name is not interned; the label becomes kBrokenLabel.
        d.cutOff = true;
        d.cutOffFault = Fault::ParseStr;
        d.instr.label = kBrokenLabel;
      } else {
        d.instr.label = labels_.intern(l.name);
      }
      break;
    }
  }
  return d;
}

}  // namespace quorin
