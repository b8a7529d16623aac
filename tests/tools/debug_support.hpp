#pragma once
// What the debugger's tests share: a directory of files for one test, the
// programs assembled in it, and runs of quorin and quorin-debug.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "child_process.hpp"

namespace quorin::testing {

inline constexpr int kLimitMs = 20000;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fixture(const std::string& name) {
  return readFile(std::string(QUORIN_SOURCE_DIR) + "/tests/tools/debug/" + name);
}

// A directory of its own for one test's files, removed at the end.
class Workspace {
 public:
  Workspace() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorin-debug-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~Workspace() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    files_.push_back(p);
    return p;
  }
  // The program assembled from `assembly`, as NAME.
  std::string program(const std::string& name, const std::string& assembly) {
    const asmtext::Assembly a = asmtext::assemble(assembly);
    if (!a.ok()) throw std::runtime_error("the test program does not assemble: " + a.errors[0].message);
    return write(name, a.program);
  }
  void own(const std::string& name) { files_.push_back(path(name)); }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

struct Ran {
  std::string out;
  std::string err;
  int status;
};

inline Ran run(const std::string& executable, std::vector<std::string> args, const std::string& stdinPath = "/dev/null") {
  testsupport::ChildSetup setup;
  setup.argv = {executable};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.stdinPath = stdinPath;
  testsupport::ChildProcess child(setup);
  child.readToEnd(kLimitMs);
  const int status = child.waitStatus(kLimitMs);
  return {child.out(), child.err(), status};
}

inline Ran debug(std::vector<std::string> args, const std::string& stdinPath = "/dev/null") {
  return run(QUORIN_DEBUG_BINARY, std::move(args), stdinPath);
}

inline Ran quorin(const std::string& program, const std::string& stdinPath = "/dev/null") {
  return run(QUORIN_BINARY, {program}, stdinPath);
}

// Runs a command file against a program; the commands are echoed after
// each prompt, so that `err` reads as the session would at a terminal.
inline Ran session(Workspace& ws, const std::string& program, const std::string& commands,
            const std::string& stdinPath = "/dev/null") {
  return debug({"-x", ws.write("commands", commands), program}, stdinPath);
}

// The program assembled with its source map in the workspace, from the
// fixture `name` or from `assembly` written as `name`.
inline std::string assembleWithMap(Workspace& ws, const std::string& name, const std::string& program,
                            const std::optional<std::string>& assembly = std::nullopt) {
  ws.write(name, assembly ? *assembly : fixture(name));
  ws.own(program);
  ws.own(program + ".map");
  testsupport::ChildSetup setup;
  setup.argv = {QUORIN_ASM_BINARY, "-m", "-o", program, name};
  setup.workingDirectory = ws.path("");
  testsupport::ChildProcess child(setup);
  child.readToEnd(kLimitMs);
  if (child.waitStatus(kLimitMs) != 0) throw std::runtime_error("quorin-asm -m failed: " + child.err());
  return ws.path(program);
}

}  // namespace quorin::testing
