// The language server on arbitrary documents and requests: the bytes before
// the first NUL are a document (opened, then edited), each three bytes
// after it a request (which one, and its line and character), and the whole
// input is also read as frames from a client. Nothing may crash, and every
// request gets an answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framing.hpp"
#include "server.hpp"

namespace {

using quorin::lsp::Clock;
using quorin::lsp::Frame;
using quorin::lsp::Json;
using quorin::lsp::Server;

std::string body(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

const char* const kMethods[] = {
    "textDocument/definition", "textDocument/references", "textDocument/prepareRename", "textDocument/rename",
    "textDocument/hover",      "textDocument/completion", "textDocument/documentSymbol", "textDocument/codeAction",
    "textDocument/inlayHint",  "textDocument/documentHighlight", "textDocument/didChange",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  std::string text(input.substr(0, nul));
  const std::string_view ops = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
  const char* const uri = "file:///fuzz.qasm";
  const auto now = Clock::now();

  Server server;
  server.handle({Frame::Kind::Body, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})"}, now);
  server.handle({Frame::Kind::Body, body({{"jsonrpc", "2.0"},
                                          {"method", "textDocument/didOpen"},
                                          {"params", {{"textDocument", {{"uri", uri}, {"text", text}}}}}})},
                now);
  int id = 1;
  for (std::size_t k = 0; k + 3 <= ops.size(); k += 3) {
    const auto pick = static_cast<unsigned char>(ops[k]);
    const int line = static_cast<unsigned char>(ops[k + 1]) % 64;
    const int character = static_cast<unsigned char>(ops[k + 2]) % 64;
    const char* method = kMethods[pick % std::size(kMethods)];
    Json params = {{"textDocument", {{"uri", uri}}},
                   {"position", {{"line", line}, {"character", character}}},
                   {"range", {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line + character}, {"character", 0}}}}},
                   {"context", {{"includeDeclaration", (pick & 0x80) != 0}, {"diagnostics", Json::array()}}},
                   {"newName", (pick & 0x40) != 0 ? "renamed" : "l1"}};
    if (std::string_view(method) == "textDocument/didChange") {
      // An edit: a byte of the text dropped, or a line feed put in.
      const std::size_t at = (static_cast<std::size_t>(line) * 64 + static_cast<std::size_t>(character)) % (text.size() + 1);
      if ((pick & 0x80) != 0 || at == text.size()) text.insert(at, 1, '\n');
      else text.erase(at, 1);
      params["contentChanges"] = Json::array({{{"text", text}}});
      server.handle({Frame::Kind::Body, body({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}})}, now);
      continue;
    }
    const auto out = server.handle({Frame::Kind::Body, body({{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", params}})}, now);
    if (out.empty()) std::abort();  // a request without an answer
    server.due(now + quorin::lsp::kDebounce);
  }
  // The same bytes from a client, cut into frames however they fall.
  quorin::lsp::FrameReader reader;
  reader.feed(input);
  while (auto f = reader.next()) server.handle(*f, now);
  return 0;
}
