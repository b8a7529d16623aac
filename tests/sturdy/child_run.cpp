#include "child_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "assembler.hpp"

extern char** environ;

namespace quorin::sturdy {

std::string interpreterPath() { return QUORIN_BINARY; }

namespace {

// What the child does between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeInterpreter(const RunOptions& o, char** argv, char** envp, int outFd, int errFd) {
  if (o.stdinClosed) {
    ::close(STDIN_FILENO);
  } else {
    const int in = ::open(o.stdinPath.c_str(), O_RDONLY);
    if (in < 0) ::_exit(125);
    ::dup2(in, STDIN_FILENO);
    if (in != STDIN_FILENO) ::close(in);
  }
  switch (o.out) {
    case OutputTo::Pipe:
      ::dup2(outFd, STDOUT_FILENO);
      break;
    case OutputTo::Closed:
      ::close(STDOUT_FILENO);
      break;
    case OutputTo::DevFull: {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0) ::_exit(125);
      ::dup2(full, STDOUT_FILENO);
      if (full != STDOUT_FILENO) ::close(full);
      break;
    }
  }
  ::dup2(errFd, STDERR_FILENO);
  if (o.memoryLimit) {
    const rlimit limit{*o.memoryLimit, *o.memoryLimit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(126);
}

}  // namespace

RunResult runInterpreter(const RunOptions& options) {
  std::vector<std::string> args{interpreterPath()};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& extra : options.extraEnvironment) {
      const std::size_t eq = extra.find('=');
      if (entry.substr(0, eq + 1) == std::string_view(extra).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), options.extraEnvironment.begin(), options.extraEnvironment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) becomeInterpreter(options, argv.data(), envp.data(), outPipe[1], errPipe[1]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  RunResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.safetySeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.hung = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        // Keep the start of a flood; the tests look at short texts.
        if (sinks[i]->size() < (1u << 20)) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.peakRssKb = usage.ru_maxrss;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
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
    if (n <= 0) throw std::runtime_error("write " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string assembled(std::string_view text) {
  const asmtext::Assembly a = asmtext::assemble(text);
  for (const asmtext::Diagnostic& d : a.errors) ADD_FAILURE() << "line " << d.line << ": " << d.message;
  return a.program;
}

std::string stdoutDescription() {
  return "{loc=<stdout>,type=writable,binary=False,buffering=block (1024)}";
}

}  // namespace quorin::sturdy
