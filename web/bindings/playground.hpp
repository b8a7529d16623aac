#pragma once
// What the playground page asks of quorin's own libraries, compiled to
// WebAssembly beside the interpreter: the assembler for the editor, the
// program file's places for the raw editor, and a debugging session whose
// commands come from the page. Every text the page shows comes from here
// or from quorin itself.
#include <string>
#include <string_view>

namespace quorin::playground {

// The assembly of `text` (as the file `fileName`) as JSON:
//   {"ok":BOOL,"program":STRING,"map":STRING,
//    "errors":[{"line":N,"column":N,"length":N,"message":STRING}...],"warnings":[...]}
// "program" holds the program's bytes, one character per byte (U+0000 to
// U+00FF), and "map" the source map text; both are empty unless "ok".
std::string assembleJson(std::string_view text, std::string_view fileName);

// Where each instruction of a program file stands, as decoded by the
// interpreter's decoder: {"count":N,"lines":[L...],"end":"end"|"unrecognised"|"cut off"},
// a line number from 1 for each position.
std::string placesJson(std::string_view program);

// The listing of a program file in assembly text, as quorin-dis writes it
// (labels by short names): {"listing":STRING,"stopped":BOOL,"reason":STRING},
// "reason" saying where and why decoding stopped early when "stopped".
std::string disassembleJson(std::string_view program);

// A debugging session of the program at `programPath` (and its map beside
// it, PROGRAM.map), its commands read as lines from `commandPath`, the
// program's input from standard input; what the session says goes to
// standard error. Returns the session's status.
int debug(const std::string& programPath, const std::string& commandPath);

}  // namespace quorin::playground
