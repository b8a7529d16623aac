// Building and rendering fatal errors.
#include "base/fatal.hpp"

#include <cstring>

#include "base/messages.hpp"

namespace quorin {

// Builds fatal errors as values to be thrown and turns them into text. The named constructors
// record a kind and the fields that belong to it, leaving the others at their defaults, and
// renderFatal later switches on that kind and reads only the matching fields. A Fault, which is
// just a code, becomes a full error in faultError, and raise throws it. The cause travels beside
// the text and never affects rendering. For an IOError, the words returned by ioClassText form the
// first line of the text.
std::string_view ioClassText(IOClass c) {
  switch (c) {
    case IOClass::AlreadyExists: return "already exists";
    case IOClass::NoSuchThing: return "does not exist";
    case IOClass::ResourceBusy: return "resource busy";
    case IOClass::ResourceExhausted: return "resource exhausted";
    case IOClass::EndOfFile: return "end of file";
    case IOClass::IllegalOperation: return "illegal operation";
    case IOClass::PermissionDenied: return "permission denied";
    case IOClass::UserError: return "user error";
    case IOClass::UnsatisfiedConstraints: return "unsatisified constraints";
    case IOClass::ProtocolError: return "protocol error";
    case IOClass::OtherError: return "failed";
    case IOClass::InvalidArgument: return "invalid argument";
    case IOClass::InappropriateType: return "inappropriate type";
    case IOClass::HardwareFault: return "hardware fault";
    case IOClass::UnsupportedOperation: return "unsupported operation";
    case IOClass::TimeExpired: return "timeout";
    case IOClass::ResourceVanished: return "resource vanished";
    case IOClass::Interrupted: return "interrupted";
  }
  return "failed";
}

// The words are copied into the error, so the view passed in need not outlive the call. The line
// feed stays a flag instead of being appended here, which keeps message() free of it.
FatalError FatalError::errorCall(ErrorText message) {
  FatalError e(FatalKind::ErrorCall);
  e.message_ = message.words;
  e.endsLine_ = message.endsLine;
  return e;
}

FatalError FatalError::errorCall(std::string_view words) { return errorCall(ErrorText{words, false}); }

// The location is kept as views, not copied: the characters behind it must live until the error
// has been rendered. The constants in messages.hpp do, being string literals.
FatalError FatalError::patternMatchFail(CodeLocation where) {
  FatalError e(FatalKind::PatternMatchFail);
  e.location_ = where;
  return e;
}

FatalError FatalError::divideByZero() { return FatalError(FatalKind::ArithException).because(Cause::DivideByZero); }

FatalError FatalError::userError(std::string reason) {
  FatalError e(FatalKind::IOError);
  e.ioClass_ = IOClass::UserError;
  e.reason_ = std::move(reason);
  return e;
}

// One number supplies both the class and the reason. strerror may reuse its buffer on a later
// call, so its text is copied into the error at once.
FatalError FatalError::ioFailure(int err, std::string_view action, std::optional<std::string> handle,
                                 std::optional<std::string> file) {
  FatalError e(FatalKind::IOError);
  e.ioClass_ = ioClassOfErrno(err);
  e.action_ = action;
  e.handle_ = std::move(handle);
  e.reason_ = std::strerror(err);
  e.file_ = std::move(file);
  return e;
}

// No reason is set, so the rendered text goes from the Handle line straight to the File line.
FatalError FatalError::endOfFile(std::string_view action, std::string handle, std::string file) {
  FatalError e(FatalKind::IOError);
  e.ioClass_ = IOClass::EndOfFile;
  e.action_ = action;
  e.handle_ = std::move(handle);
  e.file_ = std::move(file);
  return e;
}

FatalError FatalError::inappropriateType(std::string_view action, std::string_view reason, std::string file) {
  FatalError e(FatalKind::IOError);
  e.ioClass_ = IOClass::InappropriateType;
  e.action_ = action;
  e.reason_ = reason;
  e.file_ = std::move(file);
  return e;
}

// The text of each kind, and how it ends. This is the one place that
// decides the ending; the handler frames the result with a line feed and
// "Fail: " before it and one line feed after it.
//   ErrorCall         the message, then its own line feed if it has one
//   PatternMatchFail  place, ": ", "Non-exhaustive patterns in", " " and the
//                     function when known, then two line feeds
//   ArithException    "divide by zero", then one line feed
//   IOError           the class, then the fields that are present, each on
//                     a line of its own, then one line feed
std::string renderFatal(const FatalError& e) {
  std::string text;
  switch (e.kind()) {
    case FatalKind::ErrorCall:
      text = e.message();
      if (e.messageEndsLine()) text += '\n';
      return text;
    case FatalKind::PatternMatchFail:
      text = e.location().place;
      text += ": ";
      text += msg::kNonExhaustive;
      // With kParseNumLocation this gives "Input:104: Non-exhaustive patterns in function
      // parseNum'"; without a function the text stops after "in", with no trailing space.
      if (!e.location().function.empty()) {
        text += ' ';
        text += e.location().function;
      }
      text += "\n\n";
      return text;
    case FatalKind::ArithException:
      text = msg::kDivideByZero;
      text += '\n';
      return text;
    case FatalKind::IOError:
      text = ioClassText(e.ioClass());
      // Action and reason count as absent when empty, whereas handle and file are optionals: one
      // that is present but empty still gets its line.
      if (!e.action().empty()) {
        text += "\nAction: ";
        text += e.action();
      }
      if (e.handle()) {
        text += "\nHandle: ";
        text += *e.handle();
      }
      if (!e.reason().empty()) {
        text += "\nReason: ";
        text += e.reason();
      }
      if (e.file()) {
        text += "\nFile: ";
        text += *e.file();
      }
      text += '\n';
      return text;
  }
  return text;
}

// The two cut-off literals share a cause and differ only in location. Division by zero needs no
// because() here, as its constructor already sets the cause.
FatalError faultError(Fault f) {
  switch (f) {
    case Fault::DivideByZero: return FatalError::divideByZero();
    case Fault::IndexTooLarge: return FatalError::errorCall(msg::kIndexTooLarge).because(Cause::IndexTooLarge);
    case Fault::NegativeIndex: return FatalError::errorCall(msg::kNegativeIndex).because(Cause::NegativeIndex);
    case Fault::EmptyList: return FatalError::errorCall(msg::kEmptyList).because(Cause::EmptyList);
    case Fault::ParseNum: return FatalError::patternMatchFail(msg::kParseNumLocation).because(Cause::CutOffLiteral);
    case Fault::ParseStr: return FatalError::patternMatchFail(msg::kParseStrLocation).because(Cause::CutOffLiteral);
    case Fault::NoParse: return FatalError::errorCall(msg::kNoParse).because(Cause::NoParse);
    case Fault::NumberTooLarge: return FatalError::errorCall(msg::kNumberTooLarge).because(Cause::NumberTooLarge);
  }
  // Reached only by a value outside the enumerators, which is then reported like NoParse.
  return FatalError::errorCall(msg::kNoParse).because(Cause::NoParse);
}

void raise(Fault f) { throw faultError(f); }
void raise(FatalError e) { throw e; }

}  // namespace quorin
