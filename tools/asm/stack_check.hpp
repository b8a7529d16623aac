#pragma once
// The stack checker: what the assembly text alone says about the value
// stack and the calls of every run.
//
// It follows the program's control flow from its first statement: running
// on to the next statement, Jump, both ways of an If, Call into its target
// and, where the callee returns, on after the Call with the callee's stack
// effect; End, Return and a transfer to a label that no Label defines stop a
// way. Each Call target is checked once as a subroutine, its depths counted
// from its entry; its effect is what the stack gained or lost at its Returns
// (an interval: a callee with two exits of one effect has that one effect,
// one whose effect depends on a branch has several, one that pushes on every
// level of a recursion has no bound). Depths are intervals that loops widen
// to no bound, so the checker always ends, and a depth it cannot bound
// never gives a warning.
//
// It warns only where every way in agrees:
//   - an instruction needs more values than the stack holds on every way
//     that reaches it (so every run that gets there fails);
//   - a Return is reached, on every way, with no Call in progress;
//   - a Call target is also entered without a Call: by running on from the
//     statement before it, or at the start of the program;
//   - a run of statements that no way from the start reaches;
//   - a label that no Call, Jump or If names.
// A file with raw or bytes lines gets none of these: their tokens may be
// any instructions.
#include <cstdint>
#include <vector>

#include "assembler.hpp"

namespace quorin::asmtext {

// The depth before a line's first statement, where it is one number on
// every way in.
struct StackDepth {
  int line = 0;
  int column = 0;  // of the statement's first word
  std::int64_t depth = 0;
};

struct StackCheck {
  // Each at the word it is about (the instruction's words; a Label's name;
  // a run of unreached code from its first word to the end of its last
  // statement), the message without "warning: " in front; in order of line
  // and column. Code never reached and labels never named are `unneeded`.
  std::vector<Diagnostic> warnings;
  // For each line whose first statement some way reaches with a depth
  // known on all of them: that depth, in order of line.
  std::vector<StackDepth> depths;
  // False when the checker said nothing of the flow: the assembly has
  // errors, raw or bytes lines, or a flow too large to follow.
  bool complete = true;
};

StackCheck checkStack(const Assembly& assembly);

// The depth before line `line`, when it is known; -1 when it is not.
std::int64_t depthBeforeLine(const StackCheck& check, int line);

// The assembler's warnings and the checker's, in order of line and column:
// every warning quorin-asm shows.
std::vector<Diagnostic> allWarnings(const Assembly& assembly, const StackCheck& check);

}  // namespace quorin::asmtext
