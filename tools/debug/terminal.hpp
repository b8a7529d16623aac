#pragma once
// Commands typed at a terminal with line editing, a history kept from one
// session to the next and completion of commands and labels, through
// libedit. This is part of the quorin-debug program only, not of the
// session library (which builds where no terminal is).
#include <memory>
#include <string>

#include "program_text.hpp"
#include "session.hpp"

namespace quorin::debugger {

// The history file: $QUORIN_DEBUG_HISTORY when it is set (no file when it
// is set empty), else ~/.quorin_debug_history; "" when there is none.
std::string historyPath();

// Commands from the terminal `fd` with line editing, or nothing when the
// build has no libedit (the caller reads the terminal as it is then).
std::unique_ptr<CommandSource> editedCommands(int fd, const ProgramText& text);

}  // namespace quorin::debugger
