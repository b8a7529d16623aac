// quorin: runs one program file of the three-character stack language.
#include "driver/execute.hpp"
#include "driver/report.hpp"

int main(int argc, char** argv) {
  quorin::withFatalHandler(quorin::quorinMain, argc - 1, argv + 1);
  return 0;
}
