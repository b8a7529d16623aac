#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "assembler.hpp"

namespace quorin::testing {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The child's side before exec: the interrupt as a fresh process has it
// (whatever the test runner inherited), or ignored on request.
void prepareInterrupt(bool ignore) {
  ::signal(SIGINT, ignore ? SIG_IGN : SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void execInterpreter(const std::vector<char*>& argv) {
  ::execv(interpreterPath().c_str(), argv.data());
  ::_exit(127);
}

std::vector<char*> argvOf(const StartOptions& options, const std::string& program, std::string& argv0) {
  argv0 = options.argv0.empty() ? interpreterPath() : options.argv0;
  return {argv0.data(), const_cast<char*>(program.c_str()), nullptr};
}

}  // namespace

std::string interpreterPath() { return QUORIN_BINARY; }

ProgramFile::ProgramFile(std::string_view assembly) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorin-console-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  path_ = dir_ + "/program.ws";
  const asmtext::Assembly a = asmtext::assemble(assembly);
  if (!a.ok()) throw std::runtime_error("the test program does not assemble: " + a.errors[0].message);
  std::ofstream(path_, std::ios::binary) << a.program;
}

ProgramFile::~ProgramFile() {
  ::unlink(path_.c_str());
  ::rmdir(dir_.c_str());
}

Child Child::withPipes(const std::string& program, int stdinFd, const StartOptions& options) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::string argv0;
  const std::vector<char*> argv = argvOf(options, program, argv0);
  Child c;
  c.pid_ = ::fork();
  if (c.pid_ < 0) throw std::runtime_error("fork");
  if (c.pid_ == 0) {
    prepareInterrupt(options.ignoreInterrupt);
    ::dup2(stdinFd, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    execInterpreter(argv);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  c.outFd_ = outPipe[0];
  c.errFd_ = errPipe[0];
  return c;
}

Child Child::atTerminal(const std::string& program, const StartOptions& options) {
  std::string argv0;
  const std::vector<char*> argv = argvOf(options, program, argv0);
  int master = -1;
  Child c;
  c.pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (c.pid_ < 0) throw std::runtime_error("forkpty");
  if (c.pid_ == 0) {
    // Standard input, output and error are the terminal now.
    termios t{};
    if (::tcgetattr(0, &t) != 0) ::_exit(126);
    t.c_lflag |= ICANON | ISIG;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    t.c_cc[VINTR] = 3;
    t.c_cc[VEOF] = 4;
    if (::tcsetattr(0, TCSANOW, &t) != 0) ::_exit(126);
    prepareInterrupt(options.ignoreInterrupt);
    execInterpreter(argv);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  c.outFd_ = master;
  return c;
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), outFd_(other.outFd_), errFd_(other.errFd_), reaped_(other.reaped_),
      status_(other.status_), out_(std::move(other.out_)), err_(std::move(other.err_)) {
  other.pid_ = -1;
  other.outFd_ = other.errFd_ = -1;
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

namespace {

// Reads once from whichever of the descriptors is ready within `ms`; a
// descriptor at its end (or, for a terminal's master side, whose other side
// has gone) is closed and set to -1.
void readReady(int* fds[2], std::string* sinks[2], int ms) {
  pollfd p[2];
  for (int k = 0; k < 2; ++k) p[k] = {*fds[k], POLLIN, 0};
  const int r = ::poll(p, 2, ms);
  if (r <= 0) return;
  for (int k = 0; k < 2; ++k) {
    if (*fds[k] < 0 || (p[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buf[4096];
    const ssize_t n = ::read(*fds[k], buf, sizeof buf);
    if (n > 0) {
      sinks[k]->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(*fds[k]);
      *fds[k] = -1;
    }
  }
}

}  // namespace

void Child::readOut(std::size_t size, int limitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  int none = -1;
  int* fds[2] = {&outFd_, &none};
  std::string* sinks[2] = {&out_, &err_};
  while (out_.size() < size && outFd_ >= 0) {
    const int left = msLeft(deadline);
    readReady(fds, sinks, left);
    if (left == 0) break;
  }
}

void Child::readToEnd(int limitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  int* fds[2] = {&outFd_, &errFd_};
  std::string* sinks[2] = {&out_, &err_};
  while (outFd_ >= 0 || errFd_ >= 0) {
    const int left = msLeft(deadline);
    readReady(fds, sinks, left);
    if (left == 0) break;
  }
}

void Child::type(std::string_view bytes) {
  if (errFd_ >= 0 || outFd_ < 0) throw std::runtime_error("type: not at a terminal");
  if (::write(outFd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("type: write");
}

bool Child::running() {
  if (reaped_) return false;
  const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) reaped_ = true;
  return !reaped_;
}

int Child::waitStatus(int limitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  while (running() && msLeft(deadline) > 0) ::usleep(5000);
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return -1;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

HeldPipe::HeldPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  read = fds[0];
  write = fds[1];
}

HeldPipe::~HeldPipe() {
  closeReader();
  closeWriter();
}

void HeldPipe::send(std::string_view bytes) {
  if (::write(write, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("send: write");
}

void HeldPipe::closeReader() {
  if (read >= 0) ::close(read);
  read = -1;
}

void HeldPipe::closeWriter() {
  if (write >= 0) ::close(write);
  write = -1;
}

}  // namespace quorin::testing
