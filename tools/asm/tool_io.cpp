/*
 * Takes a tool from its argument list to its finished output: the arguments are sorted into an
 * input, an output and the tool's own flags, the input is read to its end in blocks, and the
 * result goes out through raw descriptors. Ordinary failures return false after one message on
 * standard error, so the caller picks the exit status. Exhausted memory ends the process instead,
 * using the tool name and status that installMemoryReports stores here; until it is called, the
 * defaults below apply.
 */
#include "tool_io.hpp"

#include <fcntl.h>
#include <gmp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "asm_messages.hpp"
#include "base/allocation.hpp"
#include "base/messages.hpp"
#include "base/descriptor_write.hpp"
#include "numbers/gmp_memory.hpp"

namespace quorin::toolio {

namespace {

// A view, not a copy: the characters given to installMemoryReports must live as long as the
// process.
std::string_view gTool = "quorin-tool";
int gStatus = 2;

// Writes all of `bytes` to standard error, as far as it takes them.
void writeError(std::string_view bytes) { (void)quorin::writeAll(STDERR_FILENO, bytes.data(), bytes.size()); }

[[noreturn]] void workTooLarge() { reportOutOfMemory({}, asmtext::msg::kWorkTooLarge); }

bool writeAll(int fd, std::string_view bytes) { return quorin::writeAll(fd, bytes.data(), bytes.size()); }

}  // namespace

Parsed parseArguments(int argc, char** argv, Arguments& args,
                      const std::function<bool(std::string_view)>& flag) {
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o") {
      // An empty output means none was given yet, so a second -o is refused, as is one with no
      // word after it.
      if (i + 1 >= argc || !args.output.empty()) return Parsed::Bad;
      args.output = argv[++i];
    } else if (a == "-h" || a == "--help") {
      return Parsed::Help;
    } else if (a == "--version") {
      return Parsed::Version;
    } else if (!haveInput && (a == "-" || a.empty() || a[0] != '-')) {
      args.input = a;
      haveInput = true;
    } else if (!flag(a)) {
      return Parsed::Bad;
    }
  }
  return Parsed::Run;
}

int version() {
  const std::string line = std::string(msg::kBanner) + "\n";
  return writeAll(STDOUT_FILENO, line) ? 0 : 2;
}

std::string displayName(const std::string& input) {
  return input == "-" ? std::string(asmtext::msg::kStdinName) : input;
}

void complain(std::string_view tool, std::string_view what, std::string_view why) {
  std::cerr << tool << ": " << what << why << '\n';
}

bool readInput(std::string_view tool, const std::string& input, std::string& text) {
  int fd = STDIN_FILENO;
  if (input != "-") {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      complain(tool, input, std::string(asmtext::msg::kCannotOpen) + std::strerror(errno));
      return false;
    }
  }
  constexpr std::size_t kBlock = 64 * 1024;
  for (;;) {
    const std::size_t had = text.size();
    // Grows by one block, then trims to what arrived, so end of input or an error leaves no
    // padding behind.
    text.resize(had + kBlock);
    const ssize_t n = ::read(fd, text.data() + had, kBlock);
    text.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if (fd != STDIN_FILENO) ::close(fd);
    if (n == 0) return true;
    complain(tool, displayName(input), std::string(asmtext::msg::kCannotRead) + std::strerror(error));
    return false;
  }
}

bool writeOutput(std::string_view tool, const std::string& output, std::string_view bytes) {
  if (output.empty()) {
    // Text still buffered in std::cout must go out first, since the raw write below bypasses that
    // buffer.
    std::cout.flush();
    if (writeAll(STDOUT_FILENO, bytes)) return true;
    complain(tool, asmtext::msg::kStdoutName, std::string(asmtext::msg::kCannotWrite) + std::strerror(errno));
    return false;
  }
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Some write errors surface only at close, so its result counts too.
  if (fd < 0 || !writeAll(fd, bytes) || ::close(fd) != 0) {
    const int error = errno;
    complain(tool, output, std::string(asmtext::msg::kCannotWrite) + std::strerror(error));
    return false;
  }
  return true;
}

void installMemoryReports(std::string_view tool, int status) {
  gTool = tool;
  gStatus = status;
  routeGmpAllocationFailures(workTooLarge);
  boundAddressSpace();
}

void reportOutOfMemory(std::string_view name, std::string_view why) {
  std::cout.flush();
  writeError(gTool);
  writeError(": ");
  if (!name.empty()) {
    writeError(name);
    writeError(asmtext::msg::kOutOfMemory);
  } else {
    // Without a name the separator is already written, so the constant's first two characters are
    // skipped.
    writeError(asmtext::msg::kOutOfMemory.substr(2));
  }
  writeError(why);
  writeError("\n");
  ::_exit(gStatus);
}

}  // namespace quorin::toolio
