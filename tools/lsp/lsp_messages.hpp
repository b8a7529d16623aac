/*
 * Holds message texts as inline constexpr string views, one object each for the whole program
 * however many sources include the header. Some are whole sentences; others are fragments that
 * server.cpp joins with a name, a number or another fragment, so their leading and trailing
 * spaces, semicolons and backquotes are part of how the pieces fit. Hover texts go out as
 * Markdown, where a backquote left open would spoil the text after it.
 */
#pragma once
// Every text that quorin-lsp shows a user or a client, declared once.
#include <string_view>

namespace quorin::lsp::msg {

inline constexpr std::string_view kName = "quorin-lsp";
inline constexpr std::string_view kSource = "quorin-asm";

// Error responses.
inline constexpr std::string_view kParseError = "the message is not JSON";
inline constexpr std::string_view kBadHeader = "a frame without a Content-Length header (or a bad one) was dropped";
inline constexpr std::string_view kTooLarge = "the message is larger than the 64 MiB that quorin-lsp takes; it was skipped";
inline constexpr std::string_view kInvalidRequest = "not a JSON-RPC request or notification";
inline constexpr std::string_view kMethodNotFound = "quorin-lsp does not answer ";
inline constexpr std::string_view kNotInitialized = "the server is not initialised yet: send initialize first";
inline constexpr std::string_view kShutDown = "the server is shut down: only exit is taken now";
inline constexpr std::string_view kInvalidParams = "bad parameters: ";
inline constexpr std::string_view kNotOpen = "the document is not open: ";
// main.cpp also pastes this text unescaped into a hand-written JSON string, so it must stay free
// of double quotes, backslashes and control characters.
inline constexpr std::string_view kOutOfMemory = "out of memory while answering; the request was dropped";
inline constexpr std::string_view kNotificationOutOfMemory =
    "out of memory: the document or change is too large for the memory available and was left out";
inline constexpr std::string_view kInternal = "internal error: ";

// Rename.
inline constexpr std::string_view kNoLabelHere = "there is no label, cell or const name here to rename";
// Leaves a backquote open for the refused name; the rename texts below that begin with a backquote
// close it. For the label name `a b` the client reads: cannot rename to `a b`: a label name is
// made of letters, digits and _.
inline constexpr std::string_view kRenameInvalid = "cannot rename to `";
inline constexpr std::string_view kRenameInvalidWhy = "`: a label name is made of letters, digits and _";
inline constexpr std::string_view kRenameTaken = "`: the document already has a label of that name";
inline constexpr std::string_view kRenameNameInvalidWhy =
    "`: a cell or const name begins with a letter or _ and is made of letters, digits and _";
inline constexpr std::string_view kRenameNameTaken = "`: the document already gives that name with cell or const";

// Hover.
inline constexpr std::string_view kNeeds = "needs ";
// The space in front is needed because plural writes the number right before it: 1 value, 2
// values.
inline constexpr std::string_view kValue = " value";
inline constexpr std::string_view kValues = " values";
inline constexpr std::string_view kACall = "a call in progress";
inline constexpr std::string_view kNothing = "nothing";
inline constexpr std::string_view kEffect = "stack effect ";
inline constexpr std::string_view kNoCharacter = "no character (OutputChar fails on it)";
inline constexpr std::string_view kWritesByte = "OutputChar writes the byte ";
inline constexpr std::string_view kLabelDefinedAt = "defined at line ";
inline constexpr std::string_view kLabelUndefined = "no Label defines it";
inline constexpr std::string_view kNamedBy = "named by ";
inline constexpr std::string_view kTransfer = " transfer";
inline constexpr std::string_view kTransfers = " transfers";
inline constexpr std::string_view kLabelAlsoAt = "; defined again at line ";
inline constexpr std::string_view kNamedCell = "cell ";  // also the detail of a cell in the outline and completion
inline constexpr std::string_view kNamedConstant = "the constant ";
inline constexpr std::string_view kConstDetail = "const ";  // a constant's detail there
// A label's detail: in completion, and in the outline (a Call target or not).
inline constexpr std::string_view kLabelCompletionDetail = "Label";
// Chosen for a label that some Call names; the other labels get kLabelDetail.
inline constexpr std::string_view kCalledLabelDetail = "called";
inline constexpr std::string_view kLabelDetail = "label";
inline constexpr std::string_view kNameGivenAt = ", given at line ";
inline constexpr std::string_view kDirectiveRaw = "`raw`: writes the tokens as they are (S or A space, T or B tab, L or C line feed)";
inline constexpr std::string_view kDirectiveBytes = "`bytes`: writes the bytes of the string as they are";
inline constexpr std::string_view kDirectivePrint = "`print`: writes the string, a Push and an OutputChar for each byte";

// Code actions and inlay hints.
inline constexpr std::string_view kChangeTo = "Change to `";
// The inlay hint puts the number right after it, as in depth 2.
inline constexpr std::string_view kDepth = "depth ";

}  // namespace quorin::lsp::msg
