// Fuzz target: the decoder and the textual forms of instructions. For any
// bytes, decode as far as the instructions can be shown; assembling those
// forms (one per line) must give a program that decodes to the same
// instructions, which show the same, and then ends.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"

namespace {

// The shown forms of the leading instructions of `source` that can be
// shown: decoding stops at the end, at an unrecognised opcode, at a literal
// cut off by the end of the text, or at a number without a sign (whose form
// fails to compute).
std::vector<std::string> shownForms(const std::string& source, bool& ended) {
  quorin::Tokeniser tokens(source);
  quorin::LabelTable labels;
  quorin::Decoder decoder(tokens, labels);
  std::vector<std::string> forms;
  ended = false;
  for (;;) {
    const quorin::Decoded d = decoder.next();
    if (d.status == quorin::DecodeStatus::EndOfProgram) {
      ended = true;
      return forms;
    }
    if (d.status != quorin::DecodeStatus::Decoded) return forms;
    const bool number = quorin::info(d.instr.op).arg == quorin::ArgKind::Number;
    bool shown = true;
    try {
      if (!d.cutOff) forms.push_back(show(d.instr, labels));
    } catch (const quorin::FatalError&) {
      shown = false;
    }
    if (number) quorin::release(d.instr.pushValue());
    if (d.cutOff || !shown) return forms;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  bool ended = false;
  const std::vector<std::string> forms = shownForms(source, ended);

  std::string text;
  for (const std::string& f : forms) text += f + "\n";
  const quorin::asmtext::Assembly assembly = quorin::asmtext::assemble(text);
  if (!assembly.ok()) {
    const auto& e = assembly.errors.front();
    std::fprintf(stderr, "a shown form does not assemble, line %d: %s\n%s", e.line, e.message.c_str(),
                 text.c_str());
    __builtin_trap();
  }
  bool againEnded = false;
  const std::vector<std::string> again = shownForms(assembly.program, againEnded);
  if (again != forms || !againEnded) {
    std::fprintf(stderr, "assembled forms decode to %zu instructions, not %zu (ended: %d)\n%s",
                 again.size(), forms.size(), againEnded ? 1 : 0, text.c_str());
    __builtin_trap();
  }
  // Only the space, tab and line feed of the instructions: no comment bytes.
  for (const char c : assembly.program) {
    if (c != ' ' && c != '\t' && c != '\n') __builtin_trap();
  }
  (void)ended;
  return 0;
}
