/*
 * Renders a decoded instruction as text: its table text, then a space and the forced Push number
 * or quoted label name.
 */
#include "isa/instruction.hpp"

#include "isa/labels.hpp"

namespace quorin {

std::string quotedLabel(std::string_view label) {
  std::string text = "\"";
  for (const char c : label) {
    if (c == '\t') {
      text += "\\t";
    } else {
      text += c;
    }
  }
  text += '"';
  return text;
}

std::string argumentForm(Value known) {
  std::string text = decimalText(known);
  if (knownSign(known) < 0) {
    text.insert(text.begin(), '(');
    text.push_back(')');
  }
  return text;
}

std::string show(const Instr& instr, const LabelTable& labels) {
  const OpcodeInfo& i = info(instr.op);
  std::string text(i.text);
  switch (i.arg) {
    case ArgKind::None:
      break;
    case ArgKind::Number:
      text += ' ';
      // Forced first, because knownSign and decimalText take any boxed value for a BigCell.
      text += argumentForm(force(instr.pushValue()));
      break;
    case ArgKind::Label:
      // kBrokenLabel is no index into the table, so it is caught before the name lookup.
      if (instr.label == kBrokenLabel) raise(Fault::ParseStr);
      text += ' ';
      text += quotedLabel(labels.name(instr.label));
      break;
  }
  return text;
}

}  // namespace quorin
