// quorin-dis: the numbered instruction listing of a quorin program.
//
//   quorin-dis [-n] [-a] [--map=FILE | --no-map] [-o OUTPUT] [INPUT]
//
// Reads the program INPUT (standard input when it is absent or "-") and
// writes its listing to OUTPUT (standard output when absent), labels in
// their quoted form, or with -n (--names) as short generated names. When
// INPUT.map (or the --map FILE) is a source map of this program, labels
// take their assembly names and each line ends with its assembly line. The
// listing assembles back with quorin-asm. When decoding stops before the end
// of the text, the reason is also written to standard error and the exit
// status is 1; 2 is for a file that cannot be read or written, exhausted
// memory, or a bad command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "asm_messages.hpp"
#include "disassembler.hpp"
#include "map_messages.hpp"
#include "source_map.hpp"
#include "tool_io.hpp"

namespace {

namespace msg = quorin::asmtext::msg;

constexpr int kStopsEarly = 1;
constexpr int kFailure = 2;
constexpr std::string_view kUsage = "usage: quorin-dis [-n] [-a] [--map=FILE | --no-map] [-o OUTPUT] [INPUT]\n";
constexpr std::string_view kMapOption = "--map=";

int usage() {
  std::cerr << kUsage << "Try 'quorin-dis --help' for more.\n";
  return kFailure;
}

int help() {
  std::cout << kUsage
            << "Decodes a quorin program and lists its instructions, one per line, numbered\n"
               "by position, in the form that quorin-asm assembles back to the same tokens.\n"
               "\n"
               "  INPUT            the program; standard input when absent or -\n"
               "  -o OUTPUT        write the listing to OUTPUT instead of standard output\n"
               "  -n, --names      write labels as short names (L12: first defined at\n"
               "                   position 12; undefined1, ...: defined nowhere)\n"
               "  -a, --offsets    end each line with the byte offset, line and column of\n"
               "                   the instruction in the program file\n"
               "  --map=FILE       the program's source map (by default INPUT.map, when\n"
               "                   it is there): assembly names for labels, assembly lines\n"
               "  --no-map         do not read a source map\n"
               "  -h, --help       show this help\n"
               "  --version        show the version\n"
               "\n"
               "Exit status: 0 the whole text decodes, 1 decoding stops early (the reason is\n"
               "on standard error and at the end of the listing), 2 an unreadable file.\n"
               "See quorin-dis(1).\n";
  return 0;
}

// The listing's destination: written in blocks; the first refused write is
// remembered and ends the writing.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  void write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) flush();
  }
  bool flush() {
    std::string_view rest = buffer_;
    while (!rest.empty() && error_ == 0) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      else rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

struct Flags {
  quorin::distext::Options options;
  std::string mapFile;
  bool noMap = false;
};

// The source map to use: the named one, or INPUT.map when it is there; a
// map that cannot be read or belongs to another program is reported and
// left out.
std::optional<quorin::srcmap::SourceMap> loadMap(const Flags& flags, const std::string& input,
                                                 const quorin::srcmap::ProgramId& id) {
  if (flags.noMap) return std::nullopt;
  std::string path = flags.mapFile;
  if (path.empty()) {
    if (input == "-") return std::nullopt;
    path = quorin::srcmap::mapPathFor(input);
  }
  std::string error;
  std::optional<quorin::srcmap::SourceMap> map = quorin::srcmap::readFile(path, error);
  if (!map) {
    if (!error.empty() || !flags.mapFile.empty()) {
      if (error.empty()) error = std::strerror(ENOENT);
      std::cerr << msg::kDisName << ": " << path << quorin::srcmap::msg::kNotUsed << error << '\n';
    }
    return std::nullopt;
  }
  if (!(map->program == id)) {
    std::cerr << msg::kDisName << ": " << path << quorin::srcmap::msg::kNotUsed << quorin::srcmap::msg::kOtherProgram << '\n';
    return std::nullopt;
  }
  return map;
}

int run(int argc, char** argv) {
  quorin::toolio::Arguments args;
  Flags flags;
  const auto parsed = quorin::toolio::parseArguments(argc, argv, args, [&](std::string_view flag) {
    if (flag == "-n" || flag == "--names") {
      flags.options.names = true;
    } else if (flag == "-a" || flag == "--offsets") {
      flags.options.offsets = true;
    } else if (flag == "--no-map") {
      flags.noMap = true;
    } else if (flag.substr(0, kMapOption.size()) == kMapOption && flag.size() > kMapOption.size()) {
      flags.mapFile = std::string(flag.substr(kMapOption.size()));
    } else {
      return false;
    }
    return true;
  });
  if (parsed == quorin::toolio::Parsed::Help) return help();
  if (parsed == quorin::toolio::Parsed::Version) return quorin::toolio::version();
  if (parsed == quorin::toolio::Parsed::Bad) return usage();

  const std::string name = quorin::toolio::displayName(args.input);
  // A regular file is read twice from the disk; anything else is read once
  // and held without its long comment runs.
  int in = STDIN_FILENO;
  if (args.input != "-") {
    in = ::open(args.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      quorin::toolio::complain(msg::kDisName, args.input, std::string(msg::kCannotOpen) + std::strerror(errno));
      return kFailure;
    }
  }
  struct stat st {};
  const bool known = ::fstat(in, &st) == 0;
  const bool twice = args.input != "-" && known && S_ISREG(st.st_mode);
  // An output that is the input file (by another name too) would be
  // emptied before the listing's read of it. (A terminal may be both.)
  struct stat outSt {};
  if (!args.output.empty() && known && S_ISREG(st.st_mode) && ::stat(args.output.c_str(), &outSt) == 0 && outSt.st_dev == st.st_dev &&
      outSt.st_ino == st.st_ino) {
    if (in != STDIN_FILENO) ::close(in);
    quorin::toolio::complain(msg::kDisName, args.output, std::string(msg::kRefusedAsOutput) + std::string(msg::kTheInputFile));
    return kFailure;
  }
  quorin::distext::HeldProgram held;
  quorin::srcmap::ProgramId id;
  std::string error;
  if (twice) {
    ::close(in);
    std::optional<quorin::srcmap::ProgramId> fileId;
    if (!flags.noMap) fileId = quorin::srcmap::idOfFile(args.input, error);
    if (fileId) id = *fileId;
  } else {
    bool read = false;
    try {
      read = quorin::distext::readProgram(in, held, error);
    } catch (const std::bad_alloc&) {
      held = {};
      quorin::toolio::reportOutOfMemory(name, msg::kInputTooLarge);
    }
    if (in != STDIN_FILENO) ::close(in);
    if (!read) {
      quorin::toolio::complain(msg::kDisName, name, std::string(msg::kCannotRead) + error);
      return kFailure;
    }
    id = held.id;
  }
  const std::optional<quorin::srcmap::SourceMap> map = loadMap(flags, args.input, id);
  if (map) flags.options.map = &*map;

  int outFd = STDOUT_FILENO;
  if (!args.output.empty()) {
    outFd = ::open(args.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) {
      quorin::toolio::complain(msg::kDisName, args.output, std::string(msg::kCannotWrite) + std::strerror(errno));
      return kFailure;
    }
  }
  Output out(outFd);
  const quorin::distext::Sink sink = [&](std::string_view piece) {
    if (out.error() == 0) out.write(piece);
  };
  quorin::distext::Disassembly d;
  if (twice) {
    if (!quorin::distext::disassembleFile(args.input, flags.options, sink, d, error)) {
      quorin::toolio::complain(msg::kDisName, args.input, std::string(msg::kCannotOpen) + error);
      return kFailure;
    }
  } else {
    d = quorin::distext::disassembleHeld(held, flags.options, sink);
  }
  const bool written = out.flush() && (outFd == STDOUT_FILENO || ::close(outFd) == 0);
  if (!written) {
    const int reason = out.error() != 0 ? out.error() : errno;
    quorin::toolio::complain(msg::kDisName, args.output.empty() ? std::string(msg::kStdoutName) : args.output,
                             std::string(msg::kCannotWrite) + std::strerror(reason));
    return kFailure;
  }
  if (d.stop != quorin::distext::Stop::End) {
    std::cerr << name << msg::kDecodingStops << d.reason << '\n';
    return kStopsEarly;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quorin::toolio::installMemoryReports(msg::kDisName, kFailure);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    quorin::toolio::reportOutOfMemory({}, msg::kWorkTooLarge);
  }
}
