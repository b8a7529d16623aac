#include "driver/interrupt.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/descriptor_write.hpp"
#include "base/messages.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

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

// Set by the first interrupt. A second one, arriving while the first is
// still writing its line (standard error may be a full pipe), finds it set
// and ends the process at once, writing nothing more.
std::atomic_flag interrupted;

extern "C" void onInterrupt(int) {
  if (interrupted.test_and_set()) ::_exit(kInterruptStatus);
  (void)writeAll(STDERR_FILENO, lineData, lineSize);
  // Buffered output is not written: every output instruction has already
  // flushed its bytes, and nothing else may be written now.
  ::_exit(kInterruptStatus);
}

std::string programName(const char* argv0) {
  if (argv0 == nullptr) return {};
  const char* slash = std::strrchr(argv0, '/');
  return slash ? std::string(slash + 1) : std::string(argv0);
}

#if defined(__EMSCRIPTEN__)
// wasm32 has no signals: whoever runs the module (a worker, stopped from
// the thread that takes the interrupt) is handed the line and the status,
// through Module.onInterruptLine(bytes, status), and writes them itself.
// clang-format off
EM_JS(void, handOverInterruptLine, (const char* data, std::size_t size, int status), {
  if (typeof Module['onInterruptLine'] === 'function') Module['onInterruptLine'](HEAPU8.slice(data, data + size), status);
});
// clang-format on
#endif

}  // namespace

void installInterruptHandler(const char* argv0) {
  std::string& line = interruptLine();
  line = programName(argv0);
  line += msg::kInterrupted;
  lineData = line.data();
  lineSize = line.size();
#if defined(__EMSCRIPTEN__)
  handOverInterruptLine(lineData, lineSize, kInterruptStatus);
  return;
#endif

  // A process started with the interrupt ignored keeps ignoring it. Shells
  // ignore it for background jobs (`quorin prog &` in a script), and nohup-
  // like launchers do so on purpose, so that the terminal's interrupt key
  // stops only the foreground job; taking the signal back would let ^C kill
  // a job its user asked to be shielded. The run then ends only by itself.
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;

  struct sigaction action {};
  action.sa_handler = onInterrupt;
  // The interrupt is not blocked while the handler runs (SA_NODEFER), so
  // that a second one reaches it even while the first waits to write its
  // line; no SA_RESTART, so a waiting read is not resumed (the handler never
  // returns anyway).
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  ::sigaction(SIGINT, &action, nullptr);

  // An interrupt blocked by the parent (an inherited signal mask, unlike an
  // ignored disposition, is no request of the user's) would never arrive.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

}  // namespace quorin
