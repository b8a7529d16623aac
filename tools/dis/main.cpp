// quorin-dis: the numbered instruction listing of a quorin program.
//
//   quorin-dis [-n] [-o OUTPUT] [INPUT]
//
// Reads the program INPUT (standard input when it is absent or "-") and
// writes its listing to OUTPUT (standard output when absent), labels in
// their quoted form, or with -n (--names) as short generated names. The
// listing assembles back with quorin-asm. When decoding stops before the end
// of the text, the reason is also written to standard error and the exit
// status is 1; 2 is for a file that cannot be read or a bad command line.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "disassembler.hpp"
#include "tool_io.hpp"

namespace {

constexpr std::string_view kUsage = "usage: quorin-dis [-n] [-o OUTPUT] [INPUT]\n";

int usage() {
  std::cerr << kUsage << "Try 'quorin-dis --help' for more.\n";
  return 2;
}

int help() {
  std::cout << kUsage
            << "Decodes a quorin program and lists its instructions, one per line, numbered\n"
               "by position, in the form that quorin-asm assembles back to the same tokens.\n"
               "\n"
               "  INPUT            the program; standard input when absent or -\n"
               "  -o OUTPUT        write the listing to OUTPUT instead of standard output\n"
               "  -n, --names      write labels as short names (L12: first defined at\n"
               "                   position 12; undefined1, ...: defined nowhere)\n"
               "  -h, --help       show this help\n"
               "\n"
               "Exit status: 0 the whole text decodes, 1 decoding stops early (the reason is\n"
               "on standard error and at the end of the listing), 2 an unreadable file.\n"
               "See quorin-dis(1).\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quorin::toolio::Arguments args;
  quorin::distext::Options options;
  const auto parsed = quorin::toolio::parseArguments(argc, argv, args, [&](std::string_view flag) {
    if (flag != "-n" && flag != "--names") return false;
    options.names = true;
    return true;
  });
  if (parsed == quorin::toolio::Parsed::Help) return help();
  if (parsed == quorin::toolio::Parsed::Bad) return usage();

  const std::string name = quorin::toolio::displayName(args.input);
  std::string text;
  if (!quorin::toolio::readInput(args.input, text)) return 2;

  const quorin::distext::Disassembly d = quorin::distext::disassemble(text, options);
  if (!quorin::toolio::writeOutput(args.output, d.listing)) return 2;
  if (d.stop != quorin::distext::Stop::End) {
    std::cerr << name << ": decoding stops at " << d.reason << '\n';
    return 1;
  }
  return 0;
}
