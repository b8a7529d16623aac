#include "driver/execute.hpp"

#include <memory>

#include "console/output.hpp"
#include "base/messages.hpp"
#include "front/tokeniser.hpp"
#include "vm/machine.hpp"
#include "vm/program.hpp"
#include "front/source_file.hpp"

namespace quorin {

void execute(const std::string& path) {
  Program program(std::make_unique<Tokeniser>(openSource(path)));
  // Position 0 is decoded before the run starts: an unrecognised first
  // opcode is reported before any instruction runs.
  program.decodeAt(0);
  VMState state(program);
  vm(state);
}

void quorinMain(int argumentCount, char** arguments) {
  if (argumentCount == 1) {
    execute(arguments[0]);
    return;
  }
  writeTextOut(msg::kBanner);
  writeTextOut("\n");
  writeTextOut(msg::kRule);
  writeTextOut("\n");
  writeTextOut(msg::kUsage);
  writeTextOut("\n");
}

}  // namespace quorin
