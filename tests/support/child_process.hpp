#pragma once
// Runs a program as a child process for the tests: standard input from a
// file, a descriptor or nothing; standard output and standard error into
// pipes (or standard output closed or on /dev/full), or all three at a new
// pseudo-terminal; an optional memory limit and environment additions. The
// test reads what the child writes with bounded waits, may interrupt it or
// type at its terminal, and collects how it ended and its peak memory.
// Every end-to-end, console and sturdy test starts its children here.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::testsupport {

// A bound on a wait, counted from its making: what is left of it, for the
// bounded reads below.
class Deadline {
 public:
  explicit Deadline(int limitMs) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs)) {}
  // The milliseconds left, 0 once it has passed.
  int msLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

// NonBlockingPipe: a pipe as for Pipe, set O_NONBLOCK, as a parent that
// shares the descriptor may leave it.
enum class OutputTo { Pipe, NonBlockingPipe, Closed, DevFull };

struct ChildSetup {
  std::vector<std::string> argv;              // argv[0] is executed unless `executable` is set
  std::string executable;                     // the file to execute, when argv[0] is another name
  std::string workingDirectory;               // empty: the test's own
  std::string stdinPath = "/dev/null";        // standard input, opened for reading
  int stdinFd = -1;                           // or a copy of this descriptor
  bool stdinClosed = false;                   // or no standard input at all
  OutputTo out = OutputTo::Pipe;
  bool errorIntoOutput = false;               // standard error into standard output's pipe
  bool atTerminal = false;                    // all three streams at a new pseudo-terminal
  std::optional<std::size_t> memoryLimit;     // RLIMIT_AS in bytes
  std::optional<std::size_t> stackLimit;      // RLIMIT_STACK in bytes
  std::optional<std::size_t> openFileLimit;   // RLIMIT_NOFILE
  std::vector<std::string> extraEnvironment;  // NAME=VALUE entries added or replaced
  bool ignoreInterrupt = false;               // start it with the interrupt ignored
  bool ignoreBrokenPipe = false;              // start it with SIGPIPE ignored (a write gets EPIPE)
  std::size_t keepBytes = 0;                  // keep only the start of each stream (0: all)
};

class ChildProcess {
 public:
  // Starts the child; throws std::runtime_error when it cannot be started.
  // The child starts with the interrupt and SIGPIPE at their defaults (or
  // ignored, as asked) and no signal blocked, whatever the test has.
  explicit ChildProcess(const ChildSetup& setup);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();  // kills the child if it still runs

  // Appends what arrives on standard output (at a terminal: on the
  // terminal) until it holds `size` bytes or more, the stream ends, or
  // `limitMs` milliseconds pass.
  void readOut(std::size_t size, int limitMs);
  // Reads both streams until standard error holds `size` bytes or more, it
  // ends, or `limitMs` milliseconds pass (not at a terminal).
  void readErr(std::size_t size, int limitMs);
  // Reads both streams until both end or `limitMs` passes; true when both ended.
  bool readToEnd(int limitMs);
  // Sends bytes to the terminal (at a terminal only).
  void type(std::string_view bytes);
  // Closes the test's end of standard output's pipe, as a reader that goes
  // away; what the child writes after that is refused.
  void closeOut();
  void signal(int sig);

  // Whether the child still runs, without waiting.
  bool running();
  // Each waits at most `limitMs` milliseconds, reads nothing, and tells
  // whether what it waits for came. Until standard output's pipe holds as
  // many bytes as it can take (outPipeCapacity):
  bool awaitFullPipe(int limitMs);
  // Until the child has taken the signal `sig` sent to it (it is no longer
  // pending), so that another one sent now is not merged with it:
  bool awaitSignalTaken(int sig, int limitMs);
  // Until its terminal reads whole lines (canonical mode), as it does while
  // no line editor holds it (at a terminal only):
  bool awaitLineMode(int limitMs);
  // Until a line editor holds its terminal (keys one by one, not canonical
  // mode), so that a key typed now reaches the editor, not the terminal's
  // own line discipline (at a terminal only):
  bool awaitKeyMode(int limitMs);
  // Until every thread of the child sleeps (its state in /proc is S): once
  // it has written what comes just before a read, it sleeps only in the
  // wait for input.
  bool awaitSleeping(int limitMs);
  // Until the child has ended (it is not killed after that):
  bool awaitEnd(int limitMs);
  // Waits up to `limitMs` for the end (killing the child after that, when
  // the end is then marked as not in time). The exit status, or -1 when it
  // was ended by a signal or did not end in time.
  int waitStatus(int limitMs);

  pid_t pid() const { return pid_; }
  // How many bytes standard output's pipe can hold; -1 at a terminal or
  // once the pipe has ended.
  int outPipeCapacity() const;
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // After waitStatus: the ending signal (0 if none), whether it had to be
  // killed, its peak resident memory and its minor page faults.
  int endingSignal() const { return signal_; }
  bool killed() const { return killed_; }
  long peakRssKb() const { return peakRssKb_; }
  long minorFaults() const { return minorFaults_; }

 private:
  void readReady(bool outOnly, int ms);
  // Reads (standard output alone, or both streams) until `sink` holds
  // `size` bytes, its stream `fd` ends, or `limitMs` passes.
  void readUntilHolds(bool outOnly, const std::string& sink, const int& fd, std::size_t size, int limitMs);
  void reap(int options);

  pid_t pid_ = -1;
  int outFd_ = -1;  // standard output's pipe, or the terminal's master side
  int errFd_ = -1;  // standard error's pipe; -1 at a terminal
  std::size_t keepBytes_ = 0;
  bool reaped_ = false;
  bool killed_ = false;
  int status_ = 0;
  int signal_ = 0;
  long peakRssKb_ = 0;
  long minorFaults_ = 0;
  std::string out_;
  std::string err_;
};

// A pipe whose writer the test holds, to feed a child's standard input.
struct HeldPipe {
  int read = -1;
  int write = -1;
  HeldPipe();
  ~HeldPipe();
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;
  void send(std::string_view bytes);
  // Waits at most `limitMs` milliseconds until the reader has taken every
  // byte sent (the reader end stays open here); true when it has.
  bool awaitDrained(int limitMs) const;
  void closeReader();
  void closeWriter();
};

}  // namespace quorin::testsupport
