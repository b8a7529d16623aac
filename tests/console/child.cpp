/*
 * Puts an assembled test program on disk and builds the setup from which the interpreter is
 * started on it. A ProgramFile owns its directory and deletes it on destruction, so it has to live
 * until the child has read the program. The two factories of Child share setupFor and differ only
 * in how they connect the standard streams.
 */
#include "child.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "assembler.hpp"

namespace quorin::testing {

std::string interpreterPath() { return QUORIN_BINARY; }

ProgramFile::ProgramFile(std::string_view assembly) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorin-console-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  path_ = dir_ + "/program.ws";
  const asmtext::Assembly a = asmtext::assemble(assembly);
  if (!a.ok()) throw std::runtime_error("the test program does not assemble: " + a.errors[0].message);
  // The temporary stream closes at the end of this statement, before path() can be handed to a
  // child.
  std::ofstream(path_, std::ios::binary) << a.program;
}

ProgramFile::~ProgramFile() {
  ::unlink(path_.c_str());
  ::rmdir(dir_.c_str());
}

namespace {

testsupport::ChildSetup setupFor(const std::string& program, const StartOptions& options) {
  testsupport::ChildSetup setup;
  setup.executable = interpreterPath();
  setup.argv = {options.argv0.empty() ? interpreterPath() : options.argv0, program};
  setup.ignoreInterrupt = options.ignoreInterrupt;
  return setup;
}

}  // namespace

Child Child::withPipes(const std::string& program, int stdinFd, const StartOptions& options) {
  testsupport::ChildSetup setup = setupFor(program, options);
  setup.stdinFd = stdinFd;
  return Child(setup);
}

Child Child::atTerminal(const std::string& program, const StartOptions& options) {
  testsupport::ChildSetup setup = setupFor(program, options);
  setup.atTerminal = true;
  return Child(setup);
}

}  // namespace quorin::testing
