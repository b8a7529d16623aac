#include "tool_io.hpp"

#include <fstream>
#include <iostream>
#include <iterator>

namespace quorin::toolio {

Parsed parseArguments(int argc, char** argv, Arguments& args,
                      const std::function<bool(std::string_view)>& flag) {
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o") {
      if (i + 1 >= argc || !args.output.empty()) return Parsed::Bad;
      args.output = argv[++i];
    } else if (a == "-h" || a == "--help") {
      return Parsed::Help;
    } else if (!haveInput && (a == "-" || a.empty() || a[0] != '-')) {
      args.input = a;
      haveInput = true;
    } else if (!flag(a)) {
      return Parsed::Bad;
    }
  }
  return Parsed::Run;
}

std::string displayName(const std::string& input) { return input == "-" ? "<stdin>" : input; }

bool readInput(const std::string& input, std::string& text) {
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": cannot open for reading\n";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << input << ": cannot read\n";
    return false;
  }
  return true;
}

bool writeOutput(const std::string& output, std::string_view bytes) {
  if (output.empty()) {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << output << ": cannot write\n";
    return false;
  }
  return true;
}

}  // namespace quorin::toolio
