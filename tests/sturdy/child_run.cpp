/*
 * Turns a test's options into a child process running the interpreter, and gathers its output,
 * status and peak memory into one result. The helpers prepare what such a run needs: a scratch
 * directory, a file in it, and program bytes from assembler text. A test writes its program first
 * and keeps the directory alive until the run has returned.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "assembler.hpp"

namespace quorin::sturdy {

std::string interpreterPath() { return QUORIN_BINARY; }

RunResult runInterpreter(const RunOptions& options) {
  testsupport::ChildSetup setup;
  setup.argv = {interpreterPath()};
  setup.argv.insert(setup.argv.end(), options.args.begin(), options.args.end());
  setup.stdinPath = options.stdinPath;
  setup.stdinClosed = options.stdinClosed;
  setup.stdinFd = options.stdinFd;
  setup.out = options.out;
  setup.errorIntoOutput = options.errorIntoOutput;
  setup.ignoreBrokenPipe = options.ignoreBrokenPipe;
  setup.memoryLimit = options.memoryLimit;
  setup.stackLimit = options.stackLimit;
  setup.openFileLimit = options.openFileLimit;
  setup.extraEnvironment = options.extraEnvironment;
  // Keep the start of a flood; the tests look at short texts.
  setup.keepBytes = std::size_t{1} << 20;
  testsupport::ChildProcess child(setup);
  // Must come before the reading below, since the hook may count on a pipe that nobody drains.
  if (options.whileRunning) options.whileRunning(child);

  RunResult r;
  r.hung = !child.readToEnd(options.safetySeconds * 1000);
  // The limit is in milliseconds, so the default 240 seconds become 240000. A run that used them
  // up while being read gets no further wait.
  r.status = child.waitStatus(r.hung ? 0 : options.safetySeconds * 1000);
  // Output read to its end in time is not enough: a killed child counts as hung too.
  r.hung = r.hung || child.killed();
  r.signal = child.endingSignal();
  r.peakRssKb = child.peakRssKb();
  r.out = child.out();
  r.err = child.err();
  return r;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so the string must be
  // writable.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorin-sturdy-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back any permission a test took away, so that removal works.
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    ::chmod(entry.path().c_str(), 0600);
  }
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("open " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write only advances `done`; a result of 0 is an error, or the loop could spin
    // forever.
    if (n <= 0) throw std::runtime_error("write " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string assembled(std::string_view text) {
  const asmtext::Assembly a = asmtext::assemble(text);
  // ADD_FAILURE does not return, so every diagnostic is reported and the caller still gets the
  // program.
  for (const asmtext::Diagnostic& d : a.errors) ADD_FAILURE() << "line " << d.line << ": " << d.message;
  return a.program;
}

std::string stdoutDescription() {
  return "{loc=<stdout>,type=writable,binary=False,buffering=block (1024)}";
}

}  // namespace quorin::sturdy
