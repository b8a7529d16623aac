#pragma once
// The stack checker's warnings, declared once. Messages that quote a word
// of the input are built as PREFIX + word + SUFFIX; the tests quote these
// constants.
#include <string_view>

namespace quorin::asmtext::msg {

// "after `Call setup` the stack holds 1 value here on every way in; `Store` needs 2"
inline constexpr std::string_view kAfterCall = "after `";
inline constexpr std::string_view kAfterCallEnd = "` ";
inline constexpr std::string_view kStackEmpty = "the stack is empty";
inline constexpr std::string_view kStackHolds = "the stack holds ";
inline constexpr std::string_view kAtMost = "at most ";
inline constexpr std::string_view kOneValue = " value";
inline constexpr std::string_view kValues = " values";
inline constexpr std::string_view kOnEveryWayNeeds = " here on every way in; `";
inline constexpr std::string_view kNeeds = "` needs ";

// "in `swap`, called from lines 12, 30 and 41, the stack holds ..."
inline constexpr std::string_view kInCallee = "in `";
inline constexpr std::string_view kCalledFromLine = "`, called from line ";
inline constexpr std::string_view kCalledFromLines = "`, called from lines ";
inline constexpr std::string_view kListComma = ", ";
inline constexpr std::string_view kListAnd = " and ";
inline constexpr std::string_view kListOthers = " and others";
inline constexpr std::string_view kCalledFromEnd = ", ";

inline constexpr std::string_view kReturnWithoutCall =
    "no Call is in progress here on every way in; `Return` needs one";

// "the Call target `setup` is also entered by running on from line 7 (`Push 1`)"
inline constexpr std::string_view kCallTarget = "the Call target `";
inline constexpr std::string_view kRunOnFromLine = "` is also entered by running on from line ";
inline constexpr std::string_view kRunOnFrom = " (`";
inline constexpr std::string_view kRunOnFromEnd = "`)";
inline constexpr std::string_view kEnteredAtStart = "` is also entered at the start of the program, with no Call";

inline constexpr std::string_view kUnreachable =
    "this code can never be reached: no way from the start of the program leads here";
inline constexpr std::string_view kLinesFrom = " (lines ";
inline constexpr std::string_view kLinesTo = " to ";
inline constexpr std::string_view kLinesEnd = ")";

inline constexpr std::string_view kNeverNamed = "label `";
inline constexpr std::string_view kNeverNamedEnd = "` is never named: no Call, Jump or If goes to it";
inline constexpr std::string_view kNeverNamedUnreachable =
    "` is never named and the code from it can never be reached: no way from the start of the program leads here";

}  // namespace quorin::asmtext::msg
