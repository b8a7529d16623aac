// Rendering of every kind of fatal error, and the error-number classes.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin {
namespace {

// Whole strings are compared, so the line endings count as well: a bad chr argument ends with no
// line feed, most other kinds end with one, and a pattern match failure ends with two.
TEST(RenderFatal, EachKindHasItsText) {
  struct Case {
    FatalError error;
    std::string text;
  };
  const std::string stdinHandle = "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}";
  // An end of file takes no error number, so its text goes from the Handle line straight to the
  // File line with no Reason between them.
  const FatalError eof = FatalError::endOfFile(msg::kActionGetChar, stdinHandle, std::string(msg::kStdinName));
  // EBADF has no class of its own, so the text opens with the general "failed"; the system's
  // wording for the number appears only in the Reason line.
  const FatalError allFields =
      FatalError::ioFailure(EBADF, msg::kActionGetChar, stdinHandle, std::string(msg::kStdinName));
  // With an empty function name the text must stop right after "in", with no trailing space, and
  // still keep both line feeds.
  const FatalError noFunction = FatalError::patternMatchFail({"Somewhere", ""});

  const Case cases[] = {
      {FatalError::errorCall(msg::kBadChr), "Prelude.chr: bad argument"},
      {FatalError::errorCall(msg::kIndexTooLarge), "Prelude.(!!): index too large\n"},
      {FatalError::patternMatchFail(msg::kParseNumLocation),
       "Input:104: Non-exhaustive patterns in function parseNum'\n\n"},
      {noFunction, "Somewhere: Non-exhaustive patterns in\n\n"},
      {FatalError::divideByZero(), "divide by zero\n"},
      {FatalError::userError("Can't do Swap"), "user error\nReason: Can't do Swap\n"},
      {eof,
       "end of file\nAction: hGetChar\nHandle: "
       "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n"},
      {allFields,
       "failed\nAction: hGetChar\nHandle: "
       "{loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
       "Reason: Bad file descriptor\nFile: <stdin>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(renderFatal(c.error), c.text);
}

TEST(RenderFatal, OpenFailureNamesTheFileAndTheSystemReason) {
  // Passing nullopt for the handle drops the whole Handle line rather than leaving it blank.
  // ENOENT shows up twice, as the class text "does not exist" and as the system's Reason.
  const FatalError e = FatalError::ioFailure(ENOENT, msg::kActionOpenFile, std::nullopt, "-x");
  EXPECT_EQ(renderFatal(e),
            "does not exist\nAction: openFile\nReason: No such file or directory\nFile: -x\n");
}

TEST(ErrnoClass, FirstNameInAlphabeticalOrderDecides) {
  struct Case {
    int err;
    IOClass cls;
  };
  // OtherError is the fallback: 0, the unassigned 100000 and the real but unclassed EBADF all
  // reach it.
  const Case cases[] = {
      {0, IOClass::OtherError},
      {ENOENT, IOClass::NoSuchThing},
      {EISDIR, IOClass::InappropriateType},
      {EACCES, IOClass::PermissionDenied},
      {EPIPE, IOClass::ResourceVanished},
      {ENOSPC, IOClass::ResourceExhausted},
      {EBADF, IOClass::OtherError},
      {EINTR, IOClass::Interrupted},
      {EIO, IOClass::HardwareFault},
      {ENOTTY, IOClass::IllegalOperation},
      {EINVAL, IOClass::InvalidArgument},
      {ETIMEDOUT, IOClass::TimeExpired},
      {ENOTEMPTY, IOClass::UnsatisfiedConstraints},
      {ESPIPE, IOClass::UnsupportedOperation},
      {EBUSY, IOClass::ResourceBusy},
      {EEXIST, IOClass::AlreadyExists},
      {EPROTO, IOClass::ProtocolError},
      // EAGAIN and EWOULDBLOCK share a number here: EAGAIN comes first.
      {EWOULDBLOCK, EAGAIN == EWOULDBLOCK ? IOClass::ResourceExhausted : IOClass::OtherError},
      {100000, IOClass::OtherError},
  };
  // The number is printed because a failed comparison alone would not tell which row it came from;
  // the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(ioClassOfErrno(c.err), c.cls) << "errno " << c.err;
}

}  // namespace
}  // namespace quorin
