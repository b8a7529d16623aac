// quorin-asm: assembles one file of instruction text into a quorin program.
//
//   quorin-asm [-o OUTPUT] [INPUT]
//
// Reads INPUT (standard input when it is absent or "-") and writes the
// program to OUTPUT (standard output when absent). Each bad line is reported
// on standard error as NAME:LINE:COLUMN: message; then nothing is written and
// the exit status is 2.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "assembler.hpp"

namespace {

int usage() {
  std::cerr << "usage: quorin-asm [-o OUTPUT] [INPUT]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input = "-";
  std::string output;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o") {
      if (i + 1 >= argc || !output.empty()) return usage();
      output = argv[++i];
    } else if (!haveInput && (a == "-" || a.empty() || a[0] != '-')) {
      input = a;
      haveInput = true;
    } else {
      return usage();
    }
  }

  std::string text;
  std::string name = input == "-" ? "<stdin>" : input;
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::cerr << name << ": cannot open for reading\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  quorin::asmtext::Assembly result = quorin::asmtext::assemble(text);
  if (!result.ok()) {
    for (const auto& d : result.errors)
      std::cerr << name << ':' << d.line << ':' << d.column << ": " << d.message << '\n';
    return 2;
  }

  if (output.empty()) {
    std::cout.write(result.program.data(), static_cast<std::streamsize>(result.program.size()));
    std::cout.flush();
    return std::cout ? 0 : 2;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(result.program.data(), static_cast<std::streamsize>(result.program.size()));
  out.close();
  if (!out) {
    std::cerr << output << ": cannot write\n";
    return 2;
  }
  return 0;
}
