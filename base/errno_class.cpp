// The class of an operating-system error number: the error names are tried
// in alphabetical order (digits before letters) and the first whose number
// matches decides; names this system does not define are left out.
#include <cerrno>

#include "base/fatal.hpp"

namespace quorin {
namespace {

// One row of the table below: a system error number and the class it is reported as. Many numbers
// may share a class, as EACCES, EPERM and EROFS all do with PermissionDenied, so the mapping
// cannot be reversed to recover the number.
struct ErrnoClass {
  // The value of the E... macro on the platform being built for. The same name can have a
  // different number on another system, so rows are written with names and not with literal
  // numbers.
  int number;
  // Decides the first line of the rendered error, through ioClassText. EndOfFile and UserError
  // appear in no row, because FatalError::endOfFile and FatalError::userError set those classes
  // themselves without an error number.
  IOClass ioClass;
};

// Row order matters only where two names share a number. On Linux EAGAIN and EWOULDBLOCK are both
// 11; EAGAIN's row comes first, so 11 gives ResourceExhausted and the later row with OtherError is
// not reached. Moving EWOULDBLOCK above EAGAIN would change that answer. A switch could not hold
// both names there, because duplicate case labels do not compile. Each row has its own #ifdef
// because some names, such as EFTYPE, exist only on certain systems.
constexpr ErrnoClass kErrnoClasses[] = {
#ifdef E2BIG
    {E2BIG, IOClass::ResourceExhausted},
#endif
#ifdef EACCES
    {EACCES, IOClass::PermissionDenied},
#endif
#ifdef EADDRINUSE
    {EADDRINUSE, IOClass::ResourceBusy},
#endif
#ifdef EADDRNOTAVAIL
    {EADDRNOTAVAIL, IOClass::UnsupportedOperation},
#endif
#ifdef EADV
    {EADV, IOClass::OtherError},
#endif
#ifdef EAFNOSUPPORT
    {EAFNOSUPPORT, IOClass::UnsupportedOperation},
#endif
#ifdef EAGAIN
    {EAGAIN, IOClass::ResourceExhausted},
#endif
#ifdef EALREADY
    {EALREADY, IOClass::AlreadyExists},
#endif
#ifdef EBADF
    {EBADF, IOClass::OtherError},
#endif
#ifdef EBADMSG
    {EBADMSG, IOClass::InappropriateType},
#endif
#ifdef EBADRPC
    {EBADRPC, IOClass::OtherError},
#endif
#ifdef EBUSY
    {EBUSY, IOClass::ResourceBusy},
#endif
#ifdef ECHILD
    {ECHILD, IOClass::NoSuchThing},
#endif
#ifdef ECOMM
    {ECOMM, IOClass::ResourceVanished},
#endif
#ifdef ECONNABORTED
    {ECONNABORTED, IOClass::OtherError},
#endif
#ifdef ECONNREFUSED
    {ECONNREFUSED, IOClass::NoSuchThing},
#endif
#ifdef ECONNRESET
    {ECONNRESET, IOClass::ResourceVanished},
#endif
#ifdef EDEADLK
    {EDEADLK, IOClass::ResourceBusy},
#endif
#ifdef EDESTADDRREQ
    {EDESTADDRREQ, IOClass::InvalidArgument},
#endif
#ifdef EDIRTY
    {EDIRTY, IOClass::UnsatisfiedConstraints},
#endif
#ifdef EDOM
    {EDOM, IOClass::InvalidArgument},
#endif
#ifdef EDQUOT
    {EDQUOT, IOClass::PermissionDenied},
#endif
#ifdef EEXIST
    {EEXIST, IOClass::AlreadyExists},
#endif
#ifdef EFAULT
    {EFAULT, IOClass::OtherError},
#endif
#ifdef EFBIG
    {EFBIG, IOClass::PermissionDenied},
#endif
#ifdef EFTYPE
    {EFTYPE, IOClass::InappropriateType},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, IOClass::NoSuchThing},
#endif
#ifdef EHOSTUNREACH
    {EHOSTUNREACH, IOClass::NoSuchThing},
#endif
#ifdef EIDRM
    {EIDRM, IOClass::ResourceVanished},
#endif
#ifdef EILSEQ
    {EILSEQ, IOClass::InvalidArgument},
#endif
#ifdef EINPROGRESS
    {EINPROGRESS, IOClass::AlreadyExists},
#endif
#ifdef EINTR
    {EINTR, IOClass::Interrupted},
#endif
#ifdef EINVAL
    {EINVAL, IOClass::InvalidArgument},
#endif
#ifdef EIO
    {EIO, IOClass::HardwareFault},
#endif
#ifdef EISCONN
    {EISCONN, IOClass::AlreadyExists},
#endif
#ifdef EISDIR
    {EISDIR, IOClass::InappropriateType},
#endif
#ifdef ELOOP
    {ELOOP, IOClass::InvalidArgument},
#endif
#ifdef EMFILE
    {EMFILE, IOClass::ResourceExhausted},
#endif
#ifdef EMLINK
    {EMLINK, IOClass::ResourceExhausted},
#endif
#ifdef EMSGSIZE
    {EMSGSIZE, IOClass::ResourceExhausted},
#endif
#ifdef EMULTIHOP
    {EMULTIHOP, IOClass::UnsupportedOperation},
#endif
#ifdef ENAMETOOLONG
    {ENAMETOOLONG, IOClass::InvalidArgument},
#endif
#ifdef ENETDOWN
    {ENETDOWN, IOClass::ResourceVanished},
#endif
#ifdef ENETRESET
    {ENETRESET, IOClass::ResourceVanished},
#endif
#ifdef ENETUNREACH
    {ENETUNREACH, IOClass::NoSuchThing},
#endif
#ifdef ENFILE
    {ENFILE, IOClass::ResourceExhausted},
#endif
#ifdef ENOBUFS
    {ENOBUFS, IOClass::ResourceExhausted},
#endif
#ifdef ENODATA
    {ENODATA, IOClass::NoSuchThing},
#endif
#ifdef ENODEV
    {ENODEV, IOClass::UnsupportedOperation},
#endif
#ifdef ENOENT
    {ENOENT, IOClass::NoSuchThing},
#endif
#ifdef ENOEXEC
    {ENOEXEC, IOClass::InvalidArgument},
#endif
#ifdef ENOLCK
    {ENOLCK, IOClass::ResourceExhausted},
#endif
#ifdef ENOLINK
    {ENOLINK, IOClass::ResourceVanished},
#endif
#ifdef ENOMEM
    {ENOMEM, IOClass::ResourceExhausted},
#endif
#ifdef ENOMSG
    {ENOMSG, IOClass::NoSuchThing},
#endif
#ifdef ENONET
    {ENONET, IOClass::NoSuchThing},
#endif
#ifdef ENOPROTOOPT
    {ENOPROTOOPT, IOClass::UnsupportedOperation},
#endif
#ifdef ENOSPC
    {ENOSPC, IOClass::ResourceExhausted},
#endif
#ifdef ENOSR
    {ENOSR, IOClass::ResourceExhausted},
#endif
#ifdef ENOSTR
    {ENOSTR, IOClass::InvalidArgument},
#endif
#ifdef ENOSYS
    {ENOSYS, IOClass::UnsupportedOperation},
#endif
#ifdef ENOTBLK
    {ENOTBLK, IOClass::InvalidArgument},
#endif
#ifdef ENOTCONN
    {ENOTCONN, IOClass::InvalidArgument},
#endif
#ifdef ENOTDIR
    {ENOTDIR, IOClass::InappropriateType},
#endif
#ifdef ENOTEMPTY
    {ENOTEMPTY, IOClass::UnsatisfiedConstraints},
#endif
#ifdef ENOTSOCK
    {ENOTSOCK, IOClass::InvalidArgument},
#endif
#ifdef ENOTTY
    {ENOTTY, IOClass::IllegalOperation},
#endif
#ifdef ENXIO
    {ENXIO, IOClass::NoSuchThing},
#endif
#ifdef EOPNOTSUPP
    {EOPNOTSUPP, IOClass::UnsupportedOperation},
#endif
#ifdef EPERM
    {EPERM, IOClass::PermissionDenied},
#endif
#ifdef EPFNOSUPPORT
    {EPFNOSUPPORT, IOClass::UnsupportedOperation},
#endif
#ifdef EPIPE
    {EPIPE, IOClass::ResourceVanished},
#endif
#ifdef EPROCLIM
    {EPROCLIM, IOClass::PermissionDenied},
#endif
#ifdef EPROCUNAVAIL
    {EPROCUNAVAIL, IOClass::UnsupportedOperation},
#endif
#ifdef EPROGMISMATCH
    {EPROGMISMATCH, IOClass::ProtocolError},
#endif
#ifdef EPROGUNAVAIL
    {EPROGUNAVAIL, IOClass::UnsupportedOperation},
#endif
#ifdef EPROTO
    {EPROTO, IOClass::ProtocolError},
#endif
#ifdef EPROTONOSUPPORT
    {EPROTONOSUPPORT, IOClass::ProtocolError},
#endif
#ifdef EPROTOTYPE
    {EPROTOTYPE, IOClass::ProtocolError},
#endif
#ifdef ERANGE
    {ERANGE, IOClass::UnsupportedOperation},
#endif
#ifdef EREMCHG
    {EREMCHG, IOClass::ResourceVanished},
#endif
#ifdef EREMOTE
    {EREMOTE, IOClass::IllegalOperation},
#endif
#ifdef EROFS
    {EROFS, IOClass::PermissionDenied},
#endif
#ifdef ERPCMISMATCH
    {ERPCMISMATCH, IOClass::ProtocolError},
#endif
#ifdef ERREMOTE
    {ERREMOTE, IOClass::IllegalOperation},
#endif
#ifdef ESHUTDOWN
    {ESHUTDOWN, IOClass::IllegalOperation},
#endif
#ifdef ESOCKTNOSUPPORT
    {ESOCKTNOSUPPORT, IOClass::UnsupportedOperation},
#endif
#ifdef ESPIPE
    {ESPIPE, IOClass::UnsupportedOperation},
#endif
#ifdef ESRCH
    {ESRCH, IOClass::NoSuchThing},
#endif
#ifdef ESRMNT
    {ESRMNT, IOClass::UnsatisfiedConstraints},
#endif
#ifdef ESTALE
    {ESTALE, IOClass::ResourceVanished},
#endif
#ifdef ETIME
    {ETIME, IOClass::TimeExpired},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, IOClass::TimeExpired},
#endif
#ifdef ETOOMANYREFS
    {ETOOMANYREFS, IOClass::ResourceExhausted},
#endif
#ifdef ETXTBSY
    {ETXTBSY, IOClass::ResourceBusy},
#endif
#ifdef EUSERS
    {EUSERS, IOClass::ResourceExhausted},
#endif
#ifdef EWOULDBLOCK
    {EWOULDBLOCK, IOClass::OtherError},
#endif
#ifdef EXDEV
    {EXDEV, IOClass::UnsupportedOperation},
#endif
};

}  // namespace

// FatalError::ioFailure passes the same number here and to strerror, so the class and the reason
// of an error describe one failure. errno itself is neither read nor changed. For example, ENOENT
// is 2 on Linux: the scan passes the rows above it, stops at NoSuchThing, and renderFatal begins
// the text with "does not exist".
IOClass ioClassOfErrno(int err) {
  // Zero means that no error was recorded. Error names are positive by the C and POSIX standards,
  // so no row could match it, and the scan is skipped.
  if (err == 0) return IOClass::OtherError;
  // Scanning from the top is what lets the earlier of two equal numbers win; a sorted or hashed
  // lookup would have to keep that rule.
  for (const ErrnoClass& entry : kErrnoClasses) {
    if (entry.number == err) return entry.ioClass;
  }
  // A number without a row still gets a class: ECANCELED, 125 on Linux, ends here and is shown as
  // "failed". Listed rows such as EBADF give the same class, so the result does not tell a caller
  // whether the number was known.
  return IOClass::OtherError;
}

}  // namespace quorin
