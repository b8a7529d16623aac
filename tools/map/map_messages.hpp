#pragma once
// The texts that reading a source map can show a user.
#include <string_view>

namespace quorin::srcmap::msg {

inline constexpr std::string_view kLine = "line ";
inline constexpr std::string_view kNotAMap = "not a quorin source map (its first line is not \"quorin-map 1\")";
inline constexpr std::string_view kOtherVersion = "a quorin source map of another version than 1 or 2";
inline constexpr std::string_view kNoProgramLine = "the second line is not `program SIZE DIGEST`";
inline constexpr std::string_view kBadFile = "malformed `file INDEX PATH` (files are numbered 0, 1, ... in order)";
inline constexpr std::string_view kBadPos = "malformed `pos POSITION FILE LINE COLUMN`";
inline constexpr std::string_view kPosOrder = "`pos` lines must come in increasing order of position";
inline constexpr std::string_view kUnknownFile = "`pos` names a file that no `file` line gave";
inline constexpr std::string_view kPosBeyondProgram = "`pos` names a position beyond the program, whose size in bytes is ";
inline constexpr std::string_view kLabelNamedTwice = "`label` gives a name that an earlier `label` gave: ";
inline constexpr std::string_view kBadLabel = "malformed `label NAME LETTERS` (LETTERS: S and T)";
inline constexpr std::string_view kBadName =
    "malformed `name NAME cell|constant VALUE` (VALUE: a decimal integer of at most 63 bits, 0 or more for a cell)";
inline constexpr std::string_view kValueNamedTwice = "`name` gives a name that an earlier `name` gave: ";
inline constexpr std::string_view kUnknownLine = "not a line of a quorin source map: ";
inline constexpr std::string_view kCannotRead = "cannot read: ";
// How quorin-dis and quorin-debug leave out a map that is missing, cannot be
// read, is malformed or is stale: "TOOL: MAP" + kNotUsed + the reason.
inline constexpr std::string_view kNotUsed = ": the source map is not used: ";
inline constexpr std::string_view kOtherProgram =
    "it describes another program (the program changed since it was assembled: its size or digest differ)";

}  // namespace quorin::srcmap::msg
