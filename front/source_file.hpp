#pragma once
// Opening a program's source file.
#include <string>

namespace quorin {

// Opens the program file at `path` for reading, on a descriptor above the
// standard streams; raises the failure of openFile (a missing or unreadable
// file, a directory).
int openSource(const std::string& path);

}  // namespace quorin
