#pragma once
#include <string>

namespace quorin {

// Runs the program in the named source file until it performs End.
void execute(const std::string& path);

// The whole command line: usage text for any count but one argument,
// otherwise execute. Returns normally for status 0; raises FatalError.
void quorinMain(int argumentCount, char** arguments);

}  // namespace quorin
