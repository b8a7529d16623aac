/*
 * Starts a program under test with its standard streams on pipes or on a pseudo-terminal, gathers
 * what it writes and records how it ended. The constructor forks, the child side prepares
 * descriptors, signals and limits before exec, and the parent then polls its ends against
 * deadlines. A descriptor of -1 marks a stream that is over, and reaped_ marks a pid that must no
 * longer be signalled or waited for. Output should be read before the status is awaited, since
 * waiting drains nothing and a child stuck on a full pipe would be killed at the limit.
 */
#include "child_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace quorin::testsupport {
namespace {

// The environment of the child: the test's own, with the additions
// replacing entries of the same name.
std::vector<std::string> environmentFor(const ChildSetup& setup) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& extra : setup.extraEnvironment) {
      const std::size_t eq = extra.find('=');
      // The '=' is part of what is compared, so an addition "PATH=x" compares five characters and
      // replaces "PATH=y" but leaves "PATHS=y" alone.
      if (entry.substr(0, eq + 1) == std::string_view(extra).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), setup.extraEnvironment.begin(), setup.extraEnvironment.end());
  return env;
}

// The result points into `strings`, which must stay alive and unchanged until exec; the closing
// null is the end mark execve needs. Both arrays are built before the fork because allocating is
// not async-signal-safe.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Puts the file `path`, opened with `flags`, on descriptor `target`.
void openOnto(const char* path, int flags, int target) {
  const int fd = ::open(path, flags);
  if (fd < 0) ::_exit(125);
  // When `target` was closed beforehand, open may return that very number; closing it then would
  // lose the file just put there.
  if (fd != target) {
    ::dup2(fd, target);
    ::close(fd);
  }
}

// What the child does between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeChild(const ChildSetup& setup, const char* executable, char** argv, char** envp,
                              int outFd, int errFd) {
  if (setup.atTerminal) {
    // Standard input, output and error are the terminal already.
    termios t{};
    if (::tcgetattr(0, &t) != 0) ::_exit(126);
    // Line mode with signal keys, so a typed byte 3 raises SIGINT and byte 4 ends the input.
    // Without echo the master side does not read back what was typed, and without ONLCR a line
    // feed arrives as "\n", not "\r\n".
    t.c_lflag |= ICANON | ISIG;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    t.c_cc[VINTR] = 3;
    t.c_cc[VEOF] = 4;
    if (::tcsetattr(0, TCSANOW, &t) != 0) ::_exit(126);
  } else {
    if (setup.stdinClosed) {
      ::close(STDIN_FILENO);
    } else if (setup.stdinFd >= 0) {
      ::dup2(setup.stdinFd, STDIN_FILENO);
    } else {
      openOnto(setup.stdinPath.c_str(), O_RDONLY, STDIN_FILENO);
    }
    // The pipe ends are close-on-exec, but a copy made by dup2 is not: the standard descriptors
    // survive exec while the originals vanish.
    switch (setup.out) {
      case OutputTo::Pipe: ::dup2(outFd, STDOUT_FILENO); break;
      case OutputTo::NonBlockingPipe:
        ::dup2(outFd, STDOUT_FILENO);
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        break;
      case OutputTo::Closed: ::close(STDOUT_FILENO); break;
      case OutputTo::DevFull: openOnto("/dev/full", O_WRONLY, STDOUT_FILENO); break;
    }
    ::dup2(setup.errorIntoOutput ? outFd : errFd, STDERR_FILENO);
  }
  ::signal(SIGINT, setup.ignoreInterrupt ? SIG_IGN : SIG_DFL);
  ::signal(SIGPIPE, setup.ignoreBrokenPipe ? SIG_IGN : SIG_DFL);
  // The signal mask is inherited through exec, so a signal blocked in the test would stay blocked
  // in the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!setup.workingDirectory.empty() && ::chdir(setup.workingDirectory.c_str()) != 0) ::_exit(125);
  // Soft and hard limit get the same value, so an unprivileged program cannot raise it again. An
  // absent value leaves the inherited limit.
  const std::pair<int, const std::optional<std::size_t>*> limits[] = {
      {RLIMIT_AS, &setup.memoryLimit}, {RLIMIT_STACK, &setup.stackLimit}, {RLIMIT_NOFILE, &setup.openFileLimit}};
  for (const auto& [resource, value] : limits) {
    if (!value->has_value()) continue;
    const rlimit limit{**value, **value};
    if (::setrlimit(resource, &limit) != 0) ::_exit(125);
  }
  ::execve(executable, argv, envp);
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const ChildSetup& setup) : keepBytes_(setup.keepBytes) {
  std::vector<std::string> args = setup.argv;
  std::vector<char*> argv = pointersTo(args);
  std::vector<std::string> env = environmentFor(setup);
  std::vector<char*> envp = pointersTo(env);
  const std::string executable = setup.executable.empty() ? setup.argv.at(0) : setup.executable;

  if (setup.atTerminal) {
    int master = -1;
    // One descriptor serves the terminal both ways: output is read from it and type() writes to
    // it. There is no separate error stream.
    pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) becomeChild(setup, executable.c_str(), argv.data(), envp.data(), -1, -1);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    outFd_ = master;
    return;
  }
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // A constructor that throws runs no destructor, so the first pipe has to be closed by hand.
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) becomeChild(setup, executable.c_str(), argv.data(), envp.data(), outPipe[1], errPipe[1]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent has given up its write ends by now; had it kept them, read would never report the
  // end of the stream.
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), outFd_(other.outFd_), errFd_(other.errFd_), keepBytes_(other.keepBytes_),
      reaped_(other.reaped_), killed_(other.killed_), status_(other.status_), signal_(other.signal_),
      peakRssKb_(other.peakRssKb_), minorFaults_(other.minorFaults_), out_(std::move(other.out_)), err_(std::move(other.err_)) {
  // With these at -1 the destructor of the moved-from object neither kills the child nor closes
  // the descriptors.
  other.pid_ = -1;
  other.outFd_ = other.errFd_ = -1;
}

ChildProcess::~ChildProcess() {
  // The kill comes first so that the blocking wait is sure to end, and the wait keeps a zombie
  // from being left behind.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

// One round of poll, with at most one read per stream. poll skips negative descriptors, which
// covers streams that have ended and, with `outOnly`, standard error, whose bytes then stay in the
// pipe.
void ChildProcess::readReady(bool outOnly, int ms) {
  int* fds[2] = {&outFd_, &errFd_};
  std::string* sinks[2] = {&out_, &err_};
  pollfd p[2];
  for (int k = 0; k < 2; ++k) p[k] = {(outOnly && k == 1) ? -1 : *fds[k], POLLIN, 0};
  if (::poll(p, 2, ms) <= 0) return;
  for (int k = 0; k < 2; ++k) {
    // A hangup can come without POLLIN; the read is still needed, because its result of 0 is what
    // closes the stream.
    if (p[k].fd < 0 || (p[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(*fds[k], buffer, sizeof buffer);
    if (n > 0) {
      // Zero keeps everything. Otherwise the bound is checked before a chunk is appended, so a
      // sink may pass it by almost 64 KiB; later bytes are read and dropped, which keeps the child
      // from blocking.
      if (keepBytes_ == 0 || sinks[k]->size() < keepBytes_) sinks[k]->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // The end of the stream (for a terminal's master side: its other
      // side has gone).
      ::close(*fds[k]);
      *fds[k] = -1;
    }
  }
}

// `sink` and `fd` refer to members that readReady changes, which is how the loop sees progress. At
// the deadline one last poll of 0 ms still takes what is already there.
void ChildProcess::readUntilHolds(bool outOnly, const std::string& sink, const int& fd, std::size_t size,
                                  int limitMs) {
  const Deadline deadline(limitMs);
  while (sink.size() < size && fd >= 0) {
    const int left = deadline.msLeft();
    readReady(outOnly, left);
    if (left == 0) break;
  }
}

void ChildProcess::readOut(std::size_t size, int limitMs) { readUntilHolds(true, out_, outFd_, size, limitMs); }

void ChildProcess::readErr(std::size_t size, int limitMs) { readUntilHolds(false, err_, errFd_, size, limitMs); }

// True only when both streams ended. A descendant that inherited a write end keeps its stream open
// even after the child itself has exited.
bool ChildProcess::readToEnd(int limitMs) {
  const Deadline deadline(limitMs);
  while (outFd_ >= 0 || errFd_ >= 0) {
    const int left = deadline.msLeft();
    readReady(false, left);
    if (left == 0) break;
  }
  return outFd_ < 0 && errFd_ < 0;
}

void ChildProcess::type(std::string_view bytes) {
  if (errFd_ >= 0 || outFd_ < 0) throw std::runtime_error("type: not at a terminal");
  if (::write(outFd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("type: write");
}

void ChildProcess::closeOut() {
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

void ChildProcess::signal(int sig) {
  // Once reaped, the pid may belong to another process.
  if (!reaped_) ::kill(pid_, sig);
}

void ChildProcess::reap(int options) {
  rusage usage{};
  pid_t r;
  while ((r = ::wait4(pid_, &status_, options, &usage)) < 0 && errno == EINTR) {
  }
  // Under WNOHANG a child still running gives 0, and nothing is recorded.
  if (r != pid_) return;
  reaped_ = true;
  // Linux counts this in kilobytes and carries the peak over exec, so a large test process can
  // raise the child's figure.
  peakRssKb_ = usage.ru_maxrss;
  minorFaults_ = usage.ru_minflt;
  if (WIFSIGNALED(status_)) signal_ = WTERMSIG(status_);
}

bool ChildProcess::running() {
  if (!reaped_) reap(WNOHANG);
  return !reaped_;
}

namespace {

// Asks `ready` every millisecond until it holds or `limitMs` passes.
template <typename Ready>
bool awaitUntil(int limitMs, Ready ready) {
  const Deadline deadline(limitMs);
  for (;;) {
    // Asked before the deadline is looked at, so a limit of 0 still gives one try.
    if (ready()) return true;
    if (deadline.msLeft() == 0) return false;
    ::usleep(1000);
  }
}

}  // namespace

int ChildProcess::outPipeCapacity() const {
  // A terminal's master side is no pipe: F_GETPIPE_SZ gives -1 for it.
  return outFd_ < 0 ? -1 : ::fcntl(outFd_, F_GETPIPE_SZ);
}

bool ChildProcess::awaitFullPipe(int limitMs) {
  const int capacity = outPipeCapacity();
  if (capacity <= 0) return false;
  return awaitUntil(limitMs, [&] {
    int held = 0;
    return ::ioctl(outFd_, FIONREAD, &held) == 0 && held >= capacity;
  });
}

bool ChildProcess::awaitLineMode(int limitMs) {
  return awaitUntil(limitMs, [&] {
    termios t{};
    // The master side reports the settings both sides share. A new terminal is in line mode from
    // the start, so this can hold before the program runs.
    return ::tcgetattr(outFd_, &t) == 0 && (t.c_lflag & ICANON) != 0;
  });
}

bool ChildProcess::awaitKeyMode(int limitMs) {
  return awaitUntil(limitMs, [&] {
    termios t{};
    return ::tcgetattr(outFd_, &t) == 0 && (t.c_lflag & ICANON) == 0;
  });
}

namespace {

// The state letter of one thread from the text of its stat file: "PID
// (NAME) STATE ...", where the name may hold blanks and parentheses; 0 when
// the text is cut short.
char stateOf(const std::string& stat) {
  // The last parenthesis counts: in "7 (a) b) S 1" it is at index 7 and the state at 9, while the
  // first would give 'b'.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

}  // namespace

bool ChildProcess::awaitSleeping(int limitMs) {
  // Every thread, not only the first: the run may go on in a thread of its
  // own while the first one sleeps waiting for it to end.
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  return awaitUntil(limitMs, [&] {
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool sleeping = false;
    for (const dirent* e; (e = ::readdir(dir)) != nullptr;) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + e->d_name + "/stat");
      std::string text;
      std::getline(in, text);
      // A thread that has just ended has no stat text left: it is not counted.
      if (text.empty()) continue;
      sleeping = stateOf(text) == 'S';
      // One thread in another state decides the answer; with no thread counted it stays false.
      if (!sleeping) break;
    }
    ::closedir(dir);
    return sleeping;
  });
}

bool ChildProcess::awaitSignalTaken(int sig, int limitMs) {
  // The signals pending for the whole process: the "ShdPnd:" line of its
  // status, a hexadecimal mask in which signal n is bit n - 1.
  const std::string status = "/proc/" + std::to_string(pid_) + "/status";
  return awaitUntil(limitMs, [&] {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ShdPnd:", 0) == 0) {
        // For SIGINT, number 2, the mask bit is 2: "0000000000000002" means still pending.
        return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (sig - 1))) == 0;
      }
    }
    return false;
  });
}

bool ChildProcess::awaitEnd(int limitMs) {
  return awaitUntil(limitMs, [&] { return !running(); });
}

// A child that has already ended is reported even with a limit of 0. The result -1 covers both a
// death by signal and a kill at the limit; killed_ tells them apart.
int ChildProcess::waitStatus(int limitMs) {
  const Deadline deadline(limitMs);
  while (running() && deadline.msLeft() > 0) ::usleep(2000);
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    killed_ = true;
    reap(0);
    return -1;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// Close-on-exec keeps the child from holding the write end itself, which would hide the end of its
// input.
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

// A write larger than the pipe's free room blocks until the reader takes bytes, so large input
// needs a thread of its own.
void HeldPipe::send(std::string_view bytes) {
  if (::write(write, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("send: write");
}

bool HeldPipe::awaitDrained(int limitMs) const {
  return awaitUntil(limitMs, [&] {
    int held = 0;
    // Empty means the bytes were taken from the pipe, not that the program has acted on them.
    return ::ioctl(read, FIONREAD, &held) == 0 && held == 0;
  });
}

void HeldPipe::closeReader() {
  if (read >= 0) ::close(read);
  read = -1;
}

void HeldPipe::closeWriter() {
  // Closing twice does no harm, since the -1 set below is checked here. The reader sees the end of
  // its input only once every write end is closed.
  if (write >= 0) ::close(write);
  write = -1;
}

}  // namespace quorin::testsupport
