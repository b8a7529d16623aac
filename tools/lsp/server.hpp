#pragma once
// The language server's answers, apart from any input and output: each
// frame from the client goes in, the messages to send come out, and the
// diagnostics of changed documents wait their delay (so that typing is not
// answered keystroke by keystroke) until `due` hands them out.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document.hpp"
#include "framing.hpp"

namespace quorin::lsp {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// How long diagnostics wait after a change for the next one.
inline constexpr std::chrono::milliseconds kDebounce{200};

// Answers above this size are followed by releaseMemory.
inline constexpr std::size_t kLargeAnswer = 1u << 20;

class Server {
 public:
  // The messages to send for one frame, each a JSON text.
  std::vector<std::string> handle(const Frame& frame, Clock::time_point now);
  // The diagnostics whose delay has run out by `now`.
  std::vector<std::string> due(Clock::time_point now);
  // When the next diagnostics are due, if any wait.
  std::optional<Clock::time_point> nextDue() const;

  bool exited() const { return exited_; }
  // The status to exit with: 0 after shutdown then exit, 1 otherwise.
  int exitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  struct Place {
    Document* doc;
    std::string uri;
    int line;    // from 1
    int column;  // byte column from 1
    const asmtext::LabelMention* label;  // the label named there, if any
    const asmtext::NameMention* name;    // else the cell or const name there, if any
  };

  // A place in the text where the label or name of a Place stands.
  struct Occurrence {
    asmtext::Span span;
    bool definition;  // a Label line, or the line that gives the name
  };

  Json dispatch(const std::string& method, const Json& params, bool request, Clock::time_point now,
                std::vector<std::string>& out);
  Json initialize(const Json& params);
  void open(const Json& params, std::vector<std::string>& out);
  void change(const Json& params, Clock::time_point now);
  Json definition(const Json& params);
  Json references(const Json& params);
  Json highlights(const Json& params);
  Json prepareRename(const Json& params);
  Json rename(const Json& params);
  Json hover(const Json& params);
  Json completion(const Json& params);
  Json documentSymbol(const Json& params);
  Json codeAction(const Json& params);
  Json inlayHint(const Json& params);

  Document& document(const Json& textDocument);
  Place place(const Json& params);
  Json range(Document& doc, const asmtext::Span& span) const;
  Json position(Document& doc, int line, int column) const;
  Json diagnostic(Document& doc, const asmtext::Diagnostic& d, int severity) const;
  Json location(Document& doc, const std::string& uri, const asmtext::Span& span) const;
  std::string publish(const std::string& uri);
  std::vector<const asmtext::LabelMention*> mentions(Document& doc, const std::string& key);
  // Where the label or name at `p` stands, in the order of the text; empty
  // when there is none at `p`.
  std::vector<Occurrence> occurrences(const Place& p);

  std::map<std::string, Document> documents_;
  std::map<std::string, Clock::time_point> pending_;  // diagnostics waiting, by document
  Encoding encoding_ = Encoding::Utf16;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
};

}  // namespace quorin::lsp
