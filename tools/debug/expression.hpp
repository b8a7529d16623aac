#pragma once
// The debugger's expressions, for `print`, `display` and the conditions of
// breakpoints and watches: integers, the stack's entries and the heap's
// cells, named cells and constants, arithmetic and comparisons. Looking
// computes nothing: a value not known yet (pending, failed) makes the
// whole expression unknown, and a condition that is unknown is not met.
//
//   expr    := or
//   or      := and { "||" and }        and := cmp { "&&" cmp }
//   cmp     := sum [ ("<" | "<=" | ">" | ">=" | "==" | "!=") sum ]
//   sum     := term { ("+" | "-") term }
//   term    := unary { ("*" | "/" | "%") unary }
//   unary   := ("-" | "!") unary | atom
//   atom    := NUMBER | "(" expr ")" | "top" [ "[" expr "]" ] | "stack" "[" expr "]"
//            | "heap" "[" expr "]" | "depth" | NAME
//
// `top` is the top entry and top[K] the K-th below it; stack[N] counts from
// the bottom (as `stack` numbers them); a NAME is a named constant, or a
// named cell standing for its value.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vm/machine.hpp"

namespace quorin::debugger {

// What a name stands for, from the source map.
struct Named {
  enum class Kind : std::uint8_t { Cell, Constant } kind;
  std::int64_t value;  // the cell's address, or the constant
};
using NameLookup = std::function<std::optional<Named>(const std::string&)>;

class Expression {
 public:
  // Parses `text`; on an error, nothing and `error` says what is wrong.
  static std::unique_ptr<Expression> parse(const std::string& text, std::string& error);
  virtual ~Expression() = default;

  struct Result {
    bool known = false;
    std::int64_t value = 0;
    std::string shown;  // a lone machine value as `describe` shows it; else empty
    std::string why;    // when not known: why not
  };
  virtual Result evaluate(const VMState& s, const NameLookup& names) const = 0;
  const std::string& text() const { return text_; }

 protected:
  std::string text_;
};

}  // namespace quorin::debugger
