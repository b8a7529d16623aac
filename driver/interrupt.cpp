#include "driver/interrupt.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/messages.hpp"

namespace quorin {
namespace {

// The whole interrupt line, built before the handler is installed so that
// the handler only writes bytes and ends the process.
std::string& interruptLine() {
  static std::string line;
  return line;
}
const char* lineData = nullptr;
std::size_t lineSize = 0;

extern "C" void onInterrupt(int) {
  const char* data = lineData;
  std::size_t size = lineSize;
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  // Buffered output is not written: every output instruction has already
  // flushed its bytes, and nothing else may be written now.
  ::_exit(kInterruptStatus);
}

std::string programName(const char* argv0) {
  if (argv0 == nullptr) return {};
  const char* slash = std::strrchr(argv0, '/');
  return slash ? std::string(slash + 1) : std::string(argv0);
}

}  // namespace

void installInterruptHandler(const char* argv0) {
  std::string& line = interruptLine();
  line = programName(argv0);
  line += msg::kInterrupted;
  lineData = line.data();
  lineSize = line.size();

  // A process started with the interrupt ignored keeps ignoring it. Shells
  // ignore it for background jobs (`quorin prog &` in a script), and nohup-
  // like launchers do so on purpose, so that the terminal's interrupt key
  // stops only the foreground job; taking the signal back would let ^C kill
  // a job its user asked to be shielded. The run then ends only by itself.
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;

  struct sigaction action {};
  action.sa_handler = onInterrupt;
  // The interrupt stays blocked while the handler runs, so that a second
  // one changes nothing; no SA_RESTART, so a waiting read is not resumed
  // (the handler never returns anyway).
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);

  // An interrupt blocked by the parent (an inherited signal mask, unlike an
  // ignored disposition, is no request of the user's) would never arrive.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

}  // namespace quorin
