// quorin: runs one program file of the three-character stack language.
#include "driver/execute.hpp"
#include "driver/memory.hpp"
#include "driver/interrupt.hpp"
#include "driver/report.hpp"

int main(int argc, char** argv) {
  quorin::installMemoryReports();
  quorin::installInterruptHandler(argc > 0 ? argv[0] : nullptr);
  quorin::withFatalHandler(quorin::quorinMain, argc - 1, argv + 1);
  return 0;
}
