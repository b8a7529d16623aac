// quorin-asm: assembles one file of instruction text into a quorin program.
//
//   quorin-asm [-l] [-o OUTPUT] [INPUT]
//
// Reads INPUT (standard input when it is absent or "-") and writes the
// program to OUTPUT (standard output when absent). With -l (--listing) each
// instruction's text stands in front of its tokens as comment bytes. Each
// bad line is reported on standard error as NAME:LINE:COLUMN: message, then
// the line and a caret under the column; then nothing is written and the
// exit status is 2.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "assembler.hpp"
#include "tool_io.hpp"

namespace {

constexpr std::string_view kUsage = "usage: quorin-asm [-l] [-o OUTPUT] [INPUT]\n";

int usage() {
  std::cerr << kUsage << "Try 'quorin-asm --help' for more.\n";
  return 2;
}

int help() {
  std::cout << kUsage
            << "Assembles instruction text (one instruction per line, as quorin shows them)\n"
               "into a quorin program.\n"
               "\n"
               "  INPUT            the assembly file; standard input when absent or -\n"
               "  -o OUTPUT        write the program to OUTPUT instead of standard output\n"
               "  -l, --listing    keep each instruction's text in the program, as comment\n"
               "                   bytes in front of its tokens\n"
               "  -h, --help       show this help\n"
               "\n"
               "Errors are reported as FILE:LINE:COLUMN: message; the exit status is then 2.\n"
               "See quorin-asm(1).\n";
  return 0;
}

// Line `lineNo` (from 1) of the text, without its line feed or carriage return.
std::string_view sourceLine(std::string_view text, int lineNo) {
  std::size_t pos = 0;
  for (int n = 1; n < lineNo && pos <= text.size(); ++n) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return {};
    pos = nl + 1;
  }
  if (pos > text.size()) return {};
  std::size_t end = text.find('\n', pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A line of blanks that puts a caret under byte `column` (from 1) of `line`,
// keeping its tabs so that the caret lines up however tabs are shown.
std::string caretLine(std::string_view line, int column) {
  std::string out;
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(column); ++i)
    out.push_back(i < line.size() && line[i] == '\t' ? '\t' : ' ');
  out.push_back('^');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  quorin::toolio::Arguments args;
  quorin::asmtext::Options options;
  const auto parsed = quorin::toolio::parseArguments(argc, argv, args, [&](std::string_view flag) {
    if (flag != "-l" && flag != "--listing") return false;
    options.listing = true;
    return true;
  });
  if (parsed == quorin::toolio::Parsed::Help) return help();
  if (parsed == quorin::toolio::Parsed::Bad) return usage();

  const std::string name = quorin::toolio::displayName(args.input);
  std::string text;
  if (!quorin::toolio::readInput(args.input, text)) return 2;

  quorin::asmtext::Assembly result = quorin::asmtext::assemble(text, options);
  if (!result.ok()) {
    for (const auto& d : result.errors) {
      std::string_view line = sourceLine(text, d.line);
      std::cerr << name << ':' << d.line << ':' << d.column << ": " << d.message << '\n'
                << line << '\n'
                << caretLine(line, d.column) << '\n';
    }
    return 2;
  }

  return quorin::toolio::writeOutput(args.output, result.program) ? 0 : 2;
}
