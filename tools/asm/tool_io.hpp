#pragma once
// The command line and file handling that quorin-asm and quorin-dis share:
// [-o OUTPUT] [-h|--help] [tool flags] [INPUT], the input read whole
// ("-" or none for standard input), the output written whole.
#include <functional>
#include <string>
#include <string_view>

namespace quorin::toolio {

struct Arguments {
  std::string input = "-";
  std::string output;  // empty: standard output
};

enum class Parsed { Run, Help, Bad };

// `flag` is asked about every other argument that begins with "-" and
// returns whether it is one of the tool's own.
Parsed parseArguments(int argc, char** argv, Arguments& args,
                      const std::function<bool(std::string_view)>& flag);

// The name used in messages: the file name, or "<stdin>".
std::string displayName(const std::string& input);

// Reads the whole input; false after a message on standard error.
bool readInput(const std::string& input, std::string& text);

// Writes `bytes` to the output; false after a message on standard error.
bool writeOutput(const std::string& output, std::string_view bytes);

}  // namespace quorin::toolio
