// Fuzz target: the stack checker on any assembly text. It must end (in
// bounded work) without a fault, and what it gives must hang together:
// warnings in order of place and on lines of the text, depths in order of
// line and never below zero, and nothing of the flow when it gave up.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "assembler.hpp"
#include "stack_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quorin::asmtext::Assembly assembly = quorin::asmtext::assemble(text);
  const quorin::asmtext::StackCheck check = quorin::asmtext::checkStack(assembly);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  int line = 0, column = 0;
  for (const quorin::asmtext::Diagnostic& d : check.warnings) {
    if (d.line < 1 || d.line > lines || d.column < 1 || d.length < 0 || (d.line == line && d.column < column) ||
        d.line < line || (d.endLine != 0 && d.endLine <= d.line) || (!check.complete && !d.unneeded)) {
      std::fprintf(stderr, "warning out of place or order: %d:%d+%d to %d:%d: %s\n", d.line, d.column, d.length,
                   d.endLine, d.endColumn, d.message.c_str());
      __builtin_trap();
    }
    line = d.line;
    column = d.column;
  }
  line = 0;
  for (const quorin::asmtext::StackDepth& d : check.depths) {
    if (d.line <= line || d.line > lines || d.depth < 0 || !check.complete) {
      std::fprintf(stderr, "depth out of order: line %d, depth %lld\n", d.line, static_cast<long long>(d.depth));
      __builtin_trap();
    }
    line = d.line;
  }
  return 0;
}
