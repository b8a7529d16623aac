// quorin-asm: assembles one file of instruction text into a quorin program.
//
//   quorin-asm [-l] [-m | --map=FILE] [-Werror] [-o OUTPUT] [INPUT]
//
// Reads INPUT (standard input when it is absent or "-") and writes the
// program to OUTPUT (standard output when absent). With -l (--listing) each
// instruction's text stands in front of its tokens as comment bytes; with -m
// (--map) the source map is written to OUTPUT.map, or to FILE with
// --map=FILE. Each bad line is reported on standard error as
// NAME:LINE:COLUMN: message, then the line and a caret under the column;
// then nothing is written and the exit status is 2. Warnings have the same
// form with "warning: " before the message and leave the status 0, unless
// -Werror makes them errors.
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "asm_messages.hpp"
#include "assembler.hpp"
#include "source_map.hpp"
#include "stack_check.hpp"
#include "tool_io.hpp"

namespace {

namespace msg = quorin::asmtext::msg;

constexpr int kFailure = 2;
constexpr std::string_view kUsage = "usage: quorin-asm [-l] [-m | --map=FILE] [-Werror] [-o OUTPUT] [INPUT]\n";
constexpr std::string_view kMapOption = "--map=";

int usage() {
  std::cerr << kUsage << "Try 'quorin-asm --help' for more.\n";
  return kFailure;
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
               "  -m, --map        write the source map to OUTPUT.map (where each position\n"
               "                   came from, the label names), for quorin-dis and quorin-debug\n"
               "  --map=FILE       write the source map to FILE\n"
               "  -Werror, --werror\n"
               "                   treat warnings as errors: report them, write nothing, exit 2\n"
               "  -h, --help       show this help\n"
               "  --version        show the version\n"
               "\n"
               "Errors are reported as FILE:LINE:COLUMN: message; the exit status is then 2.\n"
               "Warnings (a jump to a label no Label defines, a label defined twice, a last\n"
               "instruction that runs past the end; from the stack checker, an instruction\n"
               "short of values or a Return with no Call on every way in, a subroutine run\n"
               "into, code never reached, a label never named) read\n"
               "FILE:LINE:COLUMN: warning: message.\n"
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

void report(const std::string& name, std::string_view text, const quorin::asmtext::Diagnostic& d,
            std::string_view kind) {
  if (d.line == 0) {
    std::cerr << name << ": " << kind << d.message << '\n';
    return;
  }
  const std::string_view line = sourceLine(text, d.line);
  std::cerr << name << ':' << d.line << ':' << d.column << ": " << kind << d.message << '\n'
            << line << '\n'
            << caretLine(line, d.column) << '\n';
}

struct Flags {
  quorin::asmtext::Options options;
  bool map = false;
  std::string mapFile;
  bool warningsAreErrors = false;
};

int run(int argc, char** argv) {
  quorin::toolio::Arguments args;
  Flags flags;
  const auto parsed = quorin::toolio::parseArguments(argc, argv, args, [&](std::string_view flag) {
    if (flag == "-l" || flag == "--listing") {
      flags.options.listing = true;
    } else if (flag == "-m" || flag == "--map") {
      flags.map = true;
    } else if (flag.substr(0, kMapOption.size()) == kMapOption && flag.size() > kMapOption.size()) {
      flags.map = true;
      flags.mapFile = std::string(flag.substr(kMapOption.size()));
    } else if (flag == "-Werror" || flag == "--werror") {
      flags.warningsAreErrors = true;
    } else {
      return false;
    }
    return true;
  });
  if (parsed == quorin::toolio::Parsed::Help) return help();
  if (parsed == quorin::toolio::Parsed::Version) return quorin::toolio::version();
  if (parsed == quorin::toolio::Parsed::Bad) return usage();
  if (flags.map && flags.mapFile.empty()) {
    if (args.output.empty()) {
      std::cerr << msg::kAsmName << msg::kMapNeedsOutput << '\n';
      return kFailure;
    }
    flags.mapFile = quorin::srcmap::mapPathFor(args.output);
  }

  const std::string name = quorin::toolio::displayName(args.input);
  std::string text;
  try {
    if (!quorin::toolio::readInput(msg::kAsmName, args.input, text)) return kFailure;
  } catch (const std::bad_alloc&) {
    std::string().swap(text);
    quorin::toolio::reportOutOfMemory(name, msg::kInputTooLarge);
  }

  const quorin::asmtext::Assembly result = quorin::asmtext::assemble(text, flags.options);
  const std::vector<quorin::asmtext::Diagnostic> warnings =
      quorin::asmtext::allWarnings(result, quorin::asmtext::checkStack(result));
  for (const auto& d : result.errors) report(name, text, d, {});
  for (const auto& d : warnings) report(name, text, d, msg::kWarning);
  if (!result.ok()) return kFailure;
  if (flags.warningsAreErrors && !warnings.empty()) {
    std::cerr << msg::kAsmName << ": " << msg::kWarningsAreErrors << '\n';
    return kFailure;
  }

  if (!quorin::toolio::writeOutput(msg::kAsmName, args.output, result.program)) return kFailure;
  if (flags.map) {
    const std::string map = quorin::srcmap::write(quorin::asmtext::sourceMap(result, name));
    if (!quorin::toolio::writeOutput(msg::kAsmName, flags.mapFile, map)) return kFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quorin::toolio::installMemoryReports(msg::kAsmName, kFailure);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    quorin::toolio::reportOutOfMemory({}, msg::kWorkTooLarge);
  }
}
