// quorin-lsp: the language server for quorin-asm's text, on standard input
// and output (the Language Server Protocol, JSON-RPC framed by
// Content-Length headers).
//
//   quorin-lsp [--stdio]
//
// It ends when the client sends exit (status 0 after shutdown, 1 before),
// when standard input ends, or when standard output is gone (status 1).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "framing.hpp"
#include "lsp_messages.hpp"
#include "server.hpp"
#include "tool_io.hpp"

namespace {

using quorin::lsp::Clock;

constexpr std::string_view kUsage = "usage: quorin-lsp [--stdio]\n";
constexpr std::string_view kHelp =
    "The language server for quorin-asm's text: speaks the Language Server\n"
    "Protocol on standard input and output. Editors start it; see the README's\n"
    "\"Editors\" section.\n";

// Writes all of `bytes` to standard output; false when it is gone.
bool writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool send(std::vector<std::string> messages) {
  std::size_t size = 0;
  for (std::string& m : messages) {
    if (!writeAll(quorin::lsp::frame(m))) return false;
    size += m.size();
    m = {};
  }
  if (size > quorin::lsp::kLargeAnswer) quorin::lsp::releaseMemory();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--stdio") continue;
    if (a == "-h" || a == "--help") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    std::cerr << kUsage;
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a client that has gone is seen as a failed write
  // Memory too small for a document ends a request with an error, not the
  // process by the system's out-of-memory killer; GMP's failures end it
  // with one line on standard error.
  quorin::toolio::installMemoryReports(quorin::lsp::msg::kName, 1);
  quorin::lsp::Server server;
  quorin::lsp::FrameReader reader;
  std::string chunk(1 << 16, '\0');
  for (;;) {
    int timeout = -1;
    if (const auto next = server.nextDue()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
      timeout = wait < 0 ? 0 : static_cast<int>(wait) + 1;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout);
    if (ready < 0 && errno != EINTR) return 1;
    if (ready > 0) {
      const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return server.exitStatus() == 0 ? 0 : 1;  // the client has gone
      try {
        reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        while (auto f = reader.next()) {
          if (!send(server.handle(*f, Clock::now()))) return 1;
          if (server.exited()) return server.exitStatus();
        }
      } catch (const std::bad_alloc&) {
        // A frame too large for the memory left: it is dropped, and the server goes on.
        reader = quorin::lsp::FrameReader();
        if (!send({std::string("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32603,\"message\":\"") +
                   std::string(quorin::lsp::msg::kOutOfMemory) + "\"}}"}))
          return 1;
      }
    }
    if (!send(server.due(Clock::now()))) return 1;
  }
}
