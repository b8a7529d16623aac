// Building and rendering fatal errors.
#include "base/fatal.hpp"

#include <cstring>

#include "base/messages.hpp"

namespace quorin {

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

FatalError FatalError::errorCall(std::string_view message) {
  FatalError e;
  e.kind = FatalKind::ErrorCall;
  e.message = message;
  return e;
}

FatalError FatalError::patternMatchFail(std::string_view location) {
  FatalError e;
  e.kind = FatalKind::PatternMatchFail;
  e.message = location;
  return e;
}

FatalError FatalError::divideByZero() {
  FatalError e;
  e.kind = FatalKind::ArithException;
  return e;
}

FatalError FatalError::userError(std::string reason) {
  FatalError e;
  e.kind = FatalKind::IOError;
  e.ioClass = IOClass::UserError;
  e.reason = std::move(reason);
  return e;
}

FatalError FatalError::ioFailure(int err, std::string_view action,
                                 std::optional<std::string> handle, std::string file) {
  FatalError e;
  e.kind = FatalKind::IOError;
  e.ioClass = ioClassOfErrno(err);
  e.action = action;
  e.handle = std::move(handle);
  e.reason = std::strerror(err);
  e.file = std::move(file);
  return e;
}

std::string renderFatal(const FatalError& e) {
  std::string text;
  switch (e.kind) {
    case FatalKind::ErrorCall:
      return e.message;
    case FatalKind::PatternMatchFail: {
      const std::size_t bar = e.message.find('|');
      text = e.message.substr(0, bar);
      text += ": ";
      text += msg::kNonExhaustive;
      if (bar != std::string::npos) {
        text += ' ';
        text += e.message.substr(bar + 1);
      }
      text += '\n';
      break;
    }
    case FatalKind::ArithException:
      text = msg::kDivideByZero;
      break;
    case FatalKind::IOError:
      text = ioClassText(e.ioClass);
      if (!e.action.empty()) {
        text += "\nAction: ";
        text += e.action;
      }
      if (e.handle) {
        text += "\nHandle: ";
        text += *e.handle;
      }
      if (!e.reason.empty()) {
        text += "\nReason: ";
        text += e.reason;
      }
      if (e.file) {
        text += "\nFile: ";
        text += *e.file;
      }
      break;
  }
  text += '\n';
  return text;
}

FatalError faultError(Fault f) {
  switch (f) {
    case Fault::DivideByZero: return FatalError::divideByZero();
    case Fault::IndexTooLarge: return FatalError::errorCall(msg::kIndexTooLarge);
    case Fault::NegativeIndex: return FatalError::errorCall(msg::kNegativeIndex);
    case Fault::EmptyList: return FatalError::errorCall(msg::kEmptyList);
    case Fault::ParseNum: return FatalError::patternMatchFail(msg::kParseNumLocation);
    case Fault::ParseStr: return FatalError::patternMatchFail(msg::kParseStrLocation);
    case Fault::NoParse: return FatalError::errorCall(msg::kNoParse);
    case Fault::NumberTooLarge: return FatalError::errorCall(msg::kNumberTooLarge);
  }
  return FatalError::errorCall(msg::kNoParse);
}

void raise(Fault f) { throw faultError(f); }
void raise(FatalError e) { throw e; }

}  // namespace quorin
