#include "front/source_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal.hpp"
#include "base/messages.hpp"

namespace quorin {

int openSource(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FatalError::ioFailure(errno, msg::kActionOpenFile, std::nullopt, path);
  // With a standard stream closed, the file would take its descriptor and
  // ReadChar would read the program. Move it above them; the stream stays
  // closed and its reads or writes fail as refused.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // The system says "invalid argument" when the open-file limit is at or
    // below the descriptor asked for: no descriptor is left to spare, which
    // is what "too many open files" says.
    const int err = errno == EINVAL ? EMFILE : errno;
    ::close(fd);
    if (moved < 0) throw FatalError::ioFailure(err, msg::kActionOpenFile, std::nullopt, path);
    fd = moved;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FatalError::inappropriateType(msg::kActionOpenFile, msg::kIsADirectory, path);
  }
  return fd;
}


}  // namespace quorin
