#pragma once
// Fatal errors: the four kinds, their fields, and their rendered text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A fatal error. Thrown as an exception; only the handler catches it.
struct FatalError {
  FatalKind kind = FatalKind::ErrorCall;
  std::string message;  // ErrorCall: the message; PatternMatchFail: the coded location
  IOClass ioClass = IOClass::OtherError;
  std::optional<std::string> handle;
  std::string action;
  std::string reason;
  std::optional<std::string> file;

  static FatalError errorCall(std::string_view message);
  static FatalError patternMatchFail(std::string_view location);
  static FatalError divideByZero();
  static FatalError userError(std::string reason);
  // A refused operating-system operation on a named file or stream.
  static FatalError ioFailure(int err, std::string_view action,
                              std::optional<std::string> handle, std::string file);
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
