#pragma once
// Fatal errors: the four kinds, their fields, and their rendered text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorin {

enum class FatalKind : std::uint8_t { ErrorCall, PatternMatchFail, ArithException, IOError };

// The classes of an IOError, each with its text (see ioClassText).
enum class IOClass : std::uint8_t {
  AlreadyExists, NoSuchThing, ResourceBusy, ResourceExhausted, EndOfFile,
  IllegalOperation, PermissionDenied, UserError, UnsatisfiedConstraints,
  ProtocolError, OtherError, InvalidArgument, InappropriateType, HardwareFault,
  UnsupportedOperation, TimeExpired, ResourceVanished, Interrupted,
};

std::string_view ioClassText(IOClass c);

// The class of an operating-system error number.
IOClass ioClassOfErrno(int err);

// An ErrorCall message: its words, and whether a line feed of its own ends
// it (shown as an empty line after the message). Only the two index
// messages of the language have one.
struct ErrorText {
  std::string_view words;
  bool endsLine = false;
};

// Where a PatternMatchFail met input that no case handles: the place (a
// source name and line) and, when it is known, the function.
struct CodeLocation {
  std::string_view place;
  std::string_view function;
};

// What made a fatal error, for a reader that explains it (the debugger):
// the same text can have more than one cause ("index too large" is a heap
// cell never stored or a run past the last instruction), and the text is
// for people, not for telling causes apart.
enum class Cause : std::uint8_t {
  Other,              // an operating-system error, the end of input, a limit
  CantDo,             // an instruction without the stack entries it needs
  UndefinedLabel,     // a transfer to a label that no Label defines
  PastTheEnd,         // the run went past the last instruction
  UnrecognisedInput,  // the program text has bytes that no opcode begins with
  IndexTooLarge,      // a heap cell above the highest stored address was needed
  NegativeIndex,      // a Retrieve at a negative address
  NegativeStore,      // a Store at a negative address
  DivideByZero,
  BadChr,             // OutputChar of a value that is no character
  EmptyList,          // a number literal without a sign
  CutOffLiteral,      // a number or label literal cut off by the end of the text
  NoParse,            // a ReadNum line that is not a number
  NumberTooLarge,     // a ReadNum line whose exponent is beyond the limit
};

// A fatal error. Thrown as an exception; only the handler catches it. It is
// built only through the named constructors, each of which fills the
// fields of its kind; renderFatal decides the text and its ending.
class FatalError {
 public:
  static FatalError errorCall(ErrorText message);
  // A message with no line feed of its own.
  static FatalError errorCall(std::string_view words);
  static FatalError patternMatchFail(CodeLocation where);
  static FatalError divideByZero();
  // The machine's own refusal: class UserError with a reason only.
  static FatalError userError(std::string reason);
  // A refused operating-system operation: the class of `err` and its reason.
  static FatalError ioFailure(int err, std::string_view action, std::optional<std::string> handle,
                              std::optional<std::string> file);
  // The end of input on a stream.
  static FatalError endOfFile(std::string_view action, std::string handle, std::string file);
  // A file that opened but is not of the type the action needs.
  static FatalError inappropriateType(std::string_view action, std::string_view reason, std::string file);

  FatalKind kind() const { return kind_; }
  Cause cause() const { return cause_; }
  // The same error, with what made it.
  FatalError because(Cause c) && {
    cause_ = c;
    return std::move(*this);
  }
  // ErrorCall: the message's words, and its own line feed.
  const std::string& message() const { return message_; }
  bool messageEndsLine() const { return endsLine_; }
  // PatternMatchFail.
  CodeLocation location() const { return location_; }
  // IOError.
  IOClass ioClass() const { return ioClass_; }
  const std::string& action() const { return action_; }
  const std::optional<std::string>& handle() const { return handle_; }
  const std::string& reason() const { return reason_; }
  const std::optional<std::string>& file() const { return file_; }

 private:
  explicit FatalError(FatalKind kind) : kind_(kind) {}

  FatalKind kind_;
  Cause cause_ = Cause::Other;
  std::string message_;
  bool endsLine_ = false;
  CodeLocation location_{};
  IOClass ioClass_ = IOClass::OtherError;
  std::string action_;
  std::optional<std::string> handle_;
  std::string reason_;
  std::optional<std::string> file_;
};

// The text of a fatal error, without the frame that the handler adds.
std::string renderFatal(const FatalError& e);

// The remembered failures that a machine value can carry until it is needed.
enum class Fault : std::uint8_t {
  DivideByZero,
  IndexTooLarge,
  NegativeIndex,
  EmptyList,       // a number literal without a sign
  ParseNum,        // a number literal cut off by the end of the source
  ParseStr,        // a label literal cut off by the end of the source
  NoParse,         // a ReadNum line that is not a number
  NumberTooLarge,  // a ReadNum line whose exponent is beyond our limit
};

FatalError faultError(Fault f);
[[noreturn]] void raise(Fault f);
[[noreturn]] void raise(FatalError e);

}  // namespace quorin
