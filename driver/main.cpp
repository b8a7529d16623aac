// quorin: runs one program file of the three-character stack language.
#include "driver/execute.hpp"
#include "driver/memory.hpp"
#include "driver/interrupt.hpp"
#include "driver/report.hpp"
#include "base/run_stack.hpp"

namespace {

void run(int argc, char** argv) { quorin::withFatalHandler(quorin::quorinMain, argc - 1, argv + 1); }

}  // namespace

int main(int argc, char** argv) {
  quorin::installMemoryReports();
  quorin::installInterruptHandler(argc > 0 ? argv[0] : nullptr);
  quorin::onRunStack(run, argc, argv);
  return 0;
}
