#pragma once
// The command line and file handling that quorin-asm and quorin-dis share:
// [-o OUTPUT] [-h|--help] [tool flags] [INPUT], the input read whole
// ("-" or none for standard input), the output written whole, and the one
// line that ends a tool when memory runs out.
#include <functional>
#include <string>
#include <string_view>

namespace quorin::toolio {

struct Arguments {
  std::string input = "-";
  std::string output;  // empty: standard output
};

enum class Parsed { Run, Help, Version, Bad };

// `flag` is asked about every other argument that begins with "-" and
// returns whether it is one of the tool's own.
Parsed parseArguments(int argc, char** argv, Arguments& args,
                      const std::function<bool(std::string_view)>& flag);

// --version: quorin's banner, as every companion answers it; the status.
int version();

// The name used in messages: the file name, or "<stdin>".
std::string displayName(const std::string& input);

// Writes "TOOL: WHAT: WHY" and a line feed on standard error.
void complain(std::string_view tool, std::string_view what, std::string_view why);

// Reads the whole input; false after a message on standard error (with the
// system's reason).
bool readInput(std::string_view tool, const std::string& input, std::string& text);

// Writes `bytes` to the output (standard output when `output` is empty);
// false after a message on standard error (with the system's reason).
bool writeOutput(std::string_view tool, const std::string& output, std::string_view bytes);

// Makes exhausted memory end the tool in order: GMP's allocation failures
// write "TOOL: out of memory: the work outgrew the memory available" and
// exit with `status` (instead of GMP's abort), and the address space is
// bounded by the memory available to the tool (boundAddressSpace) when no
// lower bound is set, so that an allocation too large for the machine fails
// instead of drawing the system's out-of-memory killer. operator new throws std::bad_alloc as
// usual; the tools catch it in main and report it with `reportOutOfMemory`.
void installMemoryReports(std::string_view tool, int status);

// Writes "TOOL: NAME: out of memory: WHY" without allocating and exits
// with the status given to installMemoryReports.
[[noreturn]] void reportOutOfMemory(std::string_view name, std::string_view why);

}  // namespace quorin::toolio
