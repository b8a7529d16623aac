// quorin-lsp through its standard streams, as an editor drives it: framed
// JSON-RPC in, answers and diagnostics out.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <deque>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "lsp_messages.hpp"

namespace {

using Json = nlohmann::json;
using quorin::testsupport::ChildProcess;
using quorin::testsupport::ChildSetup;
using quorin::testsupport::Deadline;
using quorin::testsupport::HeldPipe;
namespace msg = quorin::lsp::msg;

// Milliseconds granted to each single wait, not to a whole test: next() starts a new Deadline
// every time, so a loop that passes over several messages may take several times as long.
constexpr int kWaitMs = 10000;
// at() and the default of open() both use this name, so within one server the tests work on a
// single document, which each didChange replaces or edits.
const char* const kUri = "file:///work/sort.qasm";

// The length counts the bytes of the body, not its characters: "[1, 2]" becomes "Content-Length:
// 6", an empty line and the six bytes.
std::string framed(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Whether every member of `want` is in `got` with the same value (objects
// compared member by member, arrays element by element).
bool contains(const Json& got, const Json& want) {
  // Members of the answer that `want` does not name are ignored, so a row lists just what it is
  // about; an empty object matches any object.
  if (want.is_object()) {
    if (!got.is_object()) return false;
    for (auto it = want.begin(); it != want.end(); ++it)
      if (!got.contains(it.key()) || !contains(got[it.key()], it.value())) return false;
    return true;
  }
  // Arrays must agree in length as well as in each element. Json::array() as `want` therefore
  // demands an empty list, and an extra item is a failure, while the objects inside the list may
  // still hold more than was asked for.
  if (want.is_array()) {
    if (!got.is_array() || got.size() != want.size()) return false;
    for (std::size_t k = 0; k < want.size(); ++k)
      if (!contains(got[k], want[k])) return false;
    return true;
  }
  // Numbers, strings, booleans and null are compared whole. A null `want` accepts nothing but
  // null, which is how the rows for "no definition" and "no hover" work.
  return got == want;
}

// A running quorin-lsp seen from the editor's side. The send functions write frames to its input;
// next() cuts frames out of its output, and answer() and notification() sort them, sharing
// notifications_ so that a message one of them passes over is still there for the other. Call
// initialize() before anything else unless the refusal is what is tested. Waiting too long gives
// null, not an exception.
class Server {
 public:
  explicit Server(std::optional<std::size_t> memoryLimit = std::nullopt) : child_(setup(input_, memoryLimit)) {
    // The child has its own copy of the read end. While this process still held one, a write after
    // the server's end would find a reader and not fail.
    input_.closeReader();
  }

  // Bytes go out as they are, which lets a test send a broken header, half a frame or several
  // frames in one write.
  void sendRaw(std::string_view bytes) { input_.send(bytes); }
  void send(const Json& message) { sendRaw(framed(message.dump())); }
  // There is no id, so the server owes no response. A null `params` is still sent, as "params":
  // null.
  void notify(const std::string& method, const Json& params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Ids count up from 1 for each server. Sending and waiting are one step here, so no two requests
  // made this way are open at once. A null return means that no response came.
  Json request(const std::string& method, const Json& params) {
    const int id = ++lastId_;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return answer(id);
  }
  // The response with this id; notifications that come first are kept.
  Json answer(const Json& id) {
    // A null `id` is a usable argument: the server answers with it when it could not read the id
    // of a message, and the comparison matches it like any other value.
    for (;;) {
      const Json m = next();
      // The server was silent for the whole wait or has ended. Callers see it as a missing
      // "result" or "error".
      if (m.is_null()) return m;
      // A message with both an id and a method is a request from the server, not a response, even
      // if the numbers happen to agree. The contains() test must come before m["id"], as a const
      // Json may not be indexed with a missing key.
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
      // Whatever is not the wanted response lands here, a response with another id included;
      // notification() later throws such a one away.
      notifications_.push_back(m);
    }
  }
  // The next notification of `method`, or null after the wait.
  Json notification(const std::string& method, int limitMs = kWaitMs) {
    // The queue is searched first, oldest first, and only then the stream. Messages of another
    // method that are taken out on the way are dropped for good, so a test that needs two kinds
    // must ask for them in the order they arrive.
    for (;;) {
      while (!notifications_.empty()) {
        Json m = notifications_.front();
        notifications_.pop_front();
        if (m.value("method", "") == method) return m;
      }
      // The limit applies to each message read, so an unrelated message starts the wait again. The
      // new message goes through the queue, where the next round tests its method.
      Json m = next(limitMs);
      if (m.is_null()) return m;
      notifications_.push_back(m);
    }
  }
  // The protocol wants the "initialized" notification after the response, so it is sent only once
  // the result is in. A failed ASSERT leaves this function alone, not the test that called it;
  // result_ is then still null.
  void initialize(const Json& capabilities = Json::object()) {
    const Json r = request("initialize", {{"processId", nullptr}, {"capabilities", capabilities}});
    ASSERT_TRUE(r.contains("result")) << r.dump();
    result_ = r["result"];
    notify("initialized", Json::object());
  }
  const Json& initializeResult() const { return result_; }
  // The text opens as version 1; the changes sent later carry 2 or 3.
  void open(const std::string& text, const char* uri = kUri) {
    notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "qasm"}, {"version", 1}, {"text", text}}}});
  }
  // The server then reads end of input, as when its editor has gone.
  void closeInput() { input_.closeWriter(); }
  ChildProcess& child() { return child_; }
  // The next framed message from the server, or null when none comes in time.
  Json next(int limitMs = kWaitMs) {
    // One deadline covers the whole message: a body that trickles in does not extend it.
    const Deadline deadline(limitMs);
    for (;;) {
      const std::string& out = child_.out();
      // Output is never removed from the child's buffer; read_ marks where the next frame starts,
      // so the search cannot find an older header.
      const std::size_t end = out.find("\r\n\r\n", read_);
      if (end != std::string::npos) {
        // The first colon after read_ is taken, so Content-Length has to be the first header.
        // std::stoul skips the space and stops at the first character that is no digit.
        const std::size_t colon = out.find(':', read_);
        const std::size_t length = std::stoul(out.substr(colon + 1, end - colon - 1));
        // The header may be here before its body is. In that case nothing is consumed, and the
        // same header is found again after more has been read.
        if (out.size() >= end + 4 + length) {
          const std::string body = out.substr(end + 4, length);
          // The 4 is the size of "\r\n\r\n". For a first frame "Content-Length: 6" the header ends
          // at 17, the body begins at 21 and read_ becomes 27.
          read_ = end + 4 + length;
          return Json::parse(body);
        }
      }
      const int left = deadline.msLeft();
      // An ended server is given up at once only if every byte it wrote has been taken; otherwise
      // the loop goes on until the frame is complete or the time is over.
      if (left == 0 || (!child_.running() && out.size() == read_)) return nullptr;
      // Asks for at least one byte more than there is. The slice of at most 50 ms brings the loop
      // back often enough to notice that the child has ended.
      child_.readOut(out.size() + 1, std::min(left, 50));
    }
  }

 private:
  // Static because it runs while child_ is still being constructed, so it must not touch the
  // object's other members; what it needs is passed in.
  static ChildSetup setup(HeldPipe& input, std::optional<std::size_t> memoryLimit) {
    ChildSetup s;
    s.argv = {QUORIN_LSP_BINARY};
    s.stdinFd = input.read;
    s.memoryLimit = memoryLimit;
    return s;
  }

  // Must stay declared before child_: members are constructed in this order, and the child is
  // started with the read end of this pipe.
  HeldPipe input_;
  ChildProcess child_;
  // Offset of the first byte of the child's output that next() has not yet handed out; it only
  // grows.
  std::size_t read_ = 0;
  int lastId_ = 0;
  // Messages that answer() passed over, oldest first, for notification() to look through.
  std::deque<Json> notifications_;
  // Null until initialize() has succeeded.
  Json result_;
};

// A small program with a misspelt instruction (line 6), a transfer to a
// misspelt label (line 9, warned once the error is fixed) and labels used
// more than once.
const char* const kProgram =
    "# swap two cells\n"          // 0
    "Label main\n"                // 1
    "    Push 0x41\n"             // 2
    "    Call swap\n"             // 3
    "    End\n"                   // 4
    "Label swap\n"                // 5
    "    Outputnum\n"             // 6
    "    Jump swap_end\n"         // 7
    "Label swap_end\n"            // 8
    "    Return\n";               // 9

Json at(int line, int character) {
  return {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// A range within one line; `to` is the first character after it. In "    Outputnum" the name has 9
// letters from 4 on, hence 4 to 13.
Json range(int line, int from, int to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// A request and what its answer must hold.
struct Exchange {
  // Shown when the row fails, to tell which one it was.
  const char* name;
  const char* method;
  Json params;
  Json want;  // contained in the result
};

// Sends each request of the table in turn; each must answer with a result
// that contains what the row wants.
void expectAnswers(Server& s, const std::vector<Exchange>& table) {
  // The rows share one server and one document. A rename only returns edits, which nobody applies
  // here, so the rows after it still find the old names. A row without a result stops the table;
  // one with the wrong content is reported and the next is tried.
  for (const Exchange& e : table) {
    const Json r = s.request(e.method, e.params);
    ASSERT_TRUE(r.contains("result")) << e.name << ": " << r.dump();
    EXPECT_TRUE(contains(r["result"], e.want)) << e.name << ": " << r["result"].dump();
  }
}

// Puts one request after another to kProgram, whose single error must not keep the server from
// answering about the rest of the text.
TEST(LspExchanges, EachRequestOnTheDocumentGetsItsAnswer) {
  Server s;
  s.initialize();
  s.open(kProgram);
  // Nothing is asked for here: opening the document is enough to make the server publish. The list
  // must hold exactly this one error (severity 1).
  const Json published = s.notification("textDocument/publishDiagnostics");
  EXPECT_TRUE(contains(published["params"],
                       {{"uri", kUri},
                        {"diagnostics",
                         {{{"range", range(6, 4, 13)},
                           {"severity", 1},
                           {"source", "quorin-asm"},
                           {"message", "unknown instruction `Outputnum`; did you mean `OutputNum`?"}}}}}))
      << published.dump();

  // The numbers are columns of kProgram: in "    Call swap" the name covers 9 to 13, so character
  // 10 is inside it, and in "Label swap" it covers 6 to 10. Highlight kind 2 is a read and 3 a
  // write, here the use and the definition. Symbol kind 12 is a function and 20 a key: `swap` is
  // the target of a Call, `main` and `swap_end` are not.
  const std::vector<Exchange> table = {
      {"definition from a Call", "textDocument/definition", at(3, 10), {{"uri", kUri}, {"range", range(5, 6, 10)}}},
      {"definition from the Label itself", "textDocument/definition", at(5, 8), {{"range", range(5, 6, 10)}}},
      {"no definition on an instruction", "textDocument/definition", at(4, 5), nullptr},
      {"references with the declaration", "textDocument/references",
       {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 8}, {"character", 7}}}, {"context", {{"includeDeclaration", true}}}},
       {{{"range", range(7, 9, 17)}}, {{"range", range(8, 6, 14)}}}},
      {"references without it", "textDocument/references",
       {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 3}, {"character", 9}}}, {"context", {{"includeDeclaration", false}}}},
       {{{"range", range(3, 9, 13)}}}},
      {"the label's places highlighted", "textDocument/documentHighlight", at(7, 12),
       {{{"range", range(7, 9, 17)}, {"kind", 2}}, {{"range", range(8, 6, 14)}, {"kind", 3}}}},
      {"nothing to highlight on a number", "textDocument/documentHighlight", at(2, 10), Json::array()},
      {"hover on a number", "textDocument/hover", at(2, 10),
       {{"contents", {{"value", "`65` = `0x41` = `'A'`"}}}, {"range", range(2, 9, 13)}}},
      {"hover on an instruction", "textDocument/hover", at(4, 5),
       {{"contents", {{"value", "`End`: ends the program (status 0) (needs nothing; stack effect 0)"}}}}},
      {"hover on a label", "textDocument/hover", at(5, 7),
       {{"contents", {{"value", "Label `swap`: defined at line 6; named by 1 transfer"}}}}},
      {"hover on a comment", "textDocument/hover", at(0, 3), nullptr},
      {"rename a label everywhere", "textDocument/rename",
       {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 3}, {"character", 10}}}, {"newName", "exchange"}},
       {{"changes", {{kUri, {{{"range", range(3, 9, 13)}, {"newText", "exchange"}}, {{"range", range(5, 6, 10)}, {"newText", "exchange"}}}}}}}},
      {"prepare a rename", "textDocument/prepareRename", at(8, 6), {{"range", range(8, 6, 14)}, {"placeholder", "swap_end"}}},
      {"the outline", "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}},
       {{{"name", "main"}, {"kind", 20}, {"selectionRange", range(1, 6, 10)}},
        {{"name", "swap"}, {"kind", 12}, {"range", {{"start", {{"line", 5}, {"character", 0}}}, {"end", {{"line", 7}, {"character", 17}}}}}},
        {{"name", "swap_end"}, {"kind", 20}}}},
      {"a quick fix for the misspelling", "textDocument/codeAction",
       {{"textDocument", {{"uri", kUri}}}, {"range", range(6, 5, 5)}, {"context", {{"diagnostics", Json::array()}}}},
       {{{"title", "Change to `OutputNum`"},
         {"kind", "quickfix"},
         {"edit", {{"changes", {{kUri, {{{"range", range(6, 4, 13)}, {"newText", "OutputNum"}}}}}}}}}}},
      {"no quick fix elsewhere", "textDocument/codeAction",
       {{"textDocument", {{"uri", kUri}}}, {"range", range(2, 0, 0)}, {"context", {{"diagnostics", Json::array()}}}},
       Json::array()},
  };
  // A fatal failure inside a helper only returns from the helper; the macro passes it on and ends
  // the test.
  ASSERT_NO_FATAL_FAILURE(expectAnswers(s, table));
}

// The labels of completion items, in order.
std::vector<std::string> labels(const Json& result) {
  // The order is kept because callers compare whole lists. A null result has nothing to iterate
  // over and gives an empty list.
  std::vector<std::string> out;
  for (const Json& item : result) out.push_back(item["label"]);
  return out;
}

// Asks for completions at different places of one text, then hovers over lines that hold several
// statements.
TEST(LspExchanges, CompletionOffersWhatTheLineCanTakeThere) {
  Server s;
  s.initialize();
  const std::string text = "Label top\nCall \n  Infix \nIf Zero \nIf \n  Pu\nPush \nJump later\nLabel \nPush 7; OutputNum; Infix \n";
  s.open(text);
  struct Case {
    int line, character;
    std::vector<std::string> want;  // all of them, in order; or, with `some`, among them
    bool some;
  };
  const std::vector<Case> cases = {
      {1, 5, {"top", "later"}, false},
      {2, 8, {"Plus", "Minus", "Times", "Divide", "Modulo"}, false},
      {3, 8, {"top", "later"}, false},
      {4, 3, {"Zero", "Negative"}, false},
      {5, 4, {"Push", "Infix Plus", "If Zero", "If Negative", "End", "print"}, true},
      {6, 5, {}, false},
      {8, 6, {"later"}, false},  // a Label: the names not defined yet
      {9, 25, {"Plus", "Minus", "Times", "Divide", "Modulo"}, false},  // the third statement of the line
      {9, 8, {"Push", "OutputNum"}, true},
  };
  for (const Case& c : cases) {
    const Json r = s.request("textDocument/completion", at(c.line, c.character));
    ASSERT_TRUE(r.contains("result")) << c.line << ": " << r.dump();
    const std::vector<std::string> got = labels(r["result"]);
    // Rows with `some` stand where a statement may begin; they check that the named items are
    // present and leave open what else is offered and in which order.
    if (!c.some) {
      EXPECT_EQ(got, c.want) << "line " << c.line;
      continue;
    }
    for (const std::string& w : c.want)
      EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << "line " << c.line << ": " << w;
  }
  // Hover finds the statement under the cursor among those of its line.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", text + "cell total 3\nPush total; Push 7\n"}}}}});
  EXPECT_EQ(s.request("textDocument/hover", at(11, 7))["result"]["contents"]["value"],
            "`total`: cell 3, given at line 11; `3` = `0x3` = `'\\x03'`");
  // Character 10 lies in the second statement, `OutputNum` at 8 to 17.
  EXPECT_EQ(s.request("textDocument/hover", at(9, 10))["result"]["contents"]["value"],
            "`OutputNum`: pops a value and writes it in decimal (needs 1 value; stack effect -1)");
}

// Names of cells and constants beside labels: a label may have a cell's
// name and is another thing.
const char* const kNamed =
    "cell total 0\n"           // 0
    "const limit 42\n"         // 1
    "Label total\n"            // 2
    "    Push total\n"         // 3
    "    Push limit; Store\n"  // 4
    "    Push total\n"         // 5
    "    Retrieve\n"           // 6
    "    Call show\n"          // 7
    "    End\n"                // 8
    "Label show\n"             // 9
    "    OutputNum\n"          // 10
    "    Return\n";            // 11

// `declaration` says whether the place that defines the name is to be listed with its uses.
Json referencesAt(int line, int character, bool declaration) {
  Json params = at(line, character);
  params["context"] = {{"includeDeclaration", declaration}};
  return params;
}

Json renameAt(int line, int character, const char* name) {
  Json params = at(line, character);
  params["newName"] = name;
  return params;
}

// Runs the requests on kNamed, where `total` is both a cell and a label, then tries refused
// renames, and last replaces the text to test completion, outline and quick fix.
TEST(LspExchanges, NamesOfCellsAndConstantsAreKnownAsLabelsAre) {
  Server s;
  s.initialize();
  s.open(kNamed);
  // Takes the publication for the opened text out of the way; otherwise the wait after the
  // didChange below would return this one.
  s.notification("textDocument/publishDiagnostics");
  // Builds one text edit as the server should return it. Edits are compared element by element, so
  // the tables list them from the top of the document down.
  auto edit = [](int line, int from, int to, const char* text) { return Json{{"range", range(line, from, to)}, {"newText", text}}; };
  const std::vector<Exchange> table = {
      {"definition of a cell from a Push", "textDocument/definition", at(3, 10), {{"uri", kUri}, {"range", range(0, 5, 10)}}},
      {"definition of a constant from the second statement of a line", "textDocument/definition", at(4, 11),
       {{"range", range(1, 6, 11)}}},
      {"the label of the same name is its own", "textDocument/definition", at(2, 8), {{"range", range(2, 6, 11)}}},
      {"references with the declaration", "textDocument/references", referencesAt(5, 9, true),
       {{{"range", range(0, 5, 10)}}, {{"range", range(3, 9, 14)}}, {{"range", range(5, 9, 14)}}}},
      {"references without it", "textDocument/references", referencesAt(0, 7, false),
       {{{"range", range(3, 9, 14)}}, {{"range", range(5, 9, 14)}}}},
      {"the constant's places highlighted", "textDocument/documentHighlight", at(4, 12),
       {{{"range", range(1, 6, 11)}, {"kind", 3}}, {{"range", range(4, 9, 14)}, {"kind", 2}}}},
      {"hover on a cell's Push", "textDocument/hover", at(3, 12),
       {{"contents", {{"value", "`total`: cell 0, given at line 1; `0` = `0x0` = `'\\x00'`"}}}, {"range", range(3, 9, 14)}}},
      {"hover on a constant where it is given", "textDocument/hover", at(1, 7),
       {{"contents", {{"value", "`limit`: the constant 42, given at line 2; `42` = `0x2a` = `'*'`"}}}, {"range", range(1, 6, 11)}}},
      {"prepare a rename of a constant", "textDocument/prepareRename", at(1, 8), {{"range", range(1, 6, 11)}, {"placeholder", "limit"}}},
      {"rename a cell: its Pushes, not the label", "textDocument/rename", renameAt(5, 10, "sum"),
       {{"changes", {{kUri, {edit(0, 5, 10, "sum"), edit(3, 9, 14, "sum"), edit(5, 9, 14, "sum")}}}}}},
      {"rename a constant to a label's name", "textDocument/rename", renameAt(1, 7, "show"),
       {{"changes", {{kUri, {edit(1, 6, 11, "show"), edit(4, 9, 14, "show")}}}}}},
      {"rename a label to a constant's name", "textDocument/rename", renameAt(7, 10, "limit"),
       {{"changes", {{kUri, {edit(7, 9, 13, "limit"), edit(9, 6, 10, "limit")}}}}}},
      {"the outline: names beside labels", "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}},
       {{{"name", "total"}, {"kind", 13}, {"detail", "cell 0"}, {"range", range(0, 0, 12)}, {"selectionRange", range(0, 5, 10)}},
        {{"name", "limit"}, {"kind", 14}, {"detail", "const 42"}, {"selectionRange", range(1, 6, 11)}},
        {{"name", "total"}, {"kind", 20}, {"selectionRange", range(2, 6, 11)}},
        {{"name", "show"}, {"kind", 12}}}},
  };
  ASSERT_NO_FATAL_FAILURE(expectAnswers(s, table));

  // Refused as the assembler would refuse the name: a label's rules are not a cell's.
  struct Refusal {
    int line, character;
    const char* name;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {4, 10, "total", std::string(msg::kRenameInvalid) + "total" + std::string(msg::kRenameNameTaken)},
      {4, 10, "9lives", std::string(msg::kRenameInvalid) + "9lives" + std::string(msg::kRenameNameInvalidWhy)},
      {0, 6, "a b", std::string(msg::kRenameInvalid) + "a b" + std::string(msg::kRenameNameInvalidWhy)},
      {4, 2, "x", std::string(msg::kNoLabelHere)},
  };
  for (const Refusal& c : refusals) {
    const Json r = s.request("textDocument/rename", renameAt(c.line, c.character, c.name));
    ASSERT_TRUE(r.contains("error")) << c.name << ": " << r.dump();
    EXPECT_EQ(r["error"]["message"], c.message) << c.name;
  }

  // Completion offers the names given before the place where a number goes,
  // and only labels where a label goes; a misspelt name gets its quick fix.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", std::string(kNamed) + "Push \nJump \nPush totl\nconst late 1\n"}}}}});
  const Json diagnostics = s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
  const std::string misspelt = "not a number: `totl`; did you mean `total`?";
  // Looks for the message anywhere in the list, so the test does not depend on what is reported
  // for the unfinished Push and Jump lines.
  EXPECT_NE(diagnostics.dump().find(misspelt), std::string::npos) << diagnostics.dump();
  EXPECT_TRUE(contains(s.request("textDocument/completion", at(12, 5))["result"],
                       {{{"label", "total"}, {"kind", 6}, {"detail", "cell 0"}}, {{"label", "limit"}, {"kind", 21}, {"detail", "const 42"}}}));
  EXPECT_EQ(labels(s.request("textDocument/completion", at(13, 5))["result"]), (std::vector<std::string>{"total", "show"}));
  // A name after the last label has its place at the end of the outline.
  const Json outline = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  // total, limit, total, show and late. The size has to be asserted first, since outline[4] is not
  // checked for range.
  ASSERT_EQ(outline.size(), 5u) << outline.dump();
  EXPECT_TRUE(contains(outline[4], {{"name", "late"}, {"kind", 14}, {"selectionRange", range(15, 6, 10)}})) << outline.dump();
  // An empty range, as a plain cursor gives it, inside `totl` at 5 to 9.
  const Json fix = s.request("textDocument/codeAction", {{"textDocument", {{"uri", kUri}}},
                                                         {"range", range(14, 6, 6)},
                                                         {"context", {{"diagnostics", Json::array()}}}})["result"];
  EXPECT_TRUE(contains(fix, {{{"title", "Change to `total`"}, {"edit", {{"changes", {{kUri, {edit(14, 5, 9, "total")}}}}}}}}))
      << fix.dump();
}

// Follows one document through opening, quick typing, an edit of a piece, a full replacement and
// closing, and reads the diagnostics after each step.
TEST(LspExchanges, ChangesArePublishedOnceTheTypingPauses) {
  Server s;
  s.initialize();
  s.open("End\n");
  // Has to be read before the keystrokes are sent, so that the next publication can only belong to
  // them.
  EXPECT_EQ(s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"], Json::array());
  // Five keystrokes in a row: one publication, for the last text. They go
  // in one write, so that no pause comes between them however slowly this
  // test is scheduled.
  std::string keystrokes;
  for (const char* text : {"D\nEnd\n", "Du\nEnd\n", "Dup\nEnd\n", "Dupp\nEnd\n", "Dupx\nEnd\n"})
    keystrokes += framed(Json{{"jsonrpc", "2.0"},
                              {"method", "textDocument/didChange"},
                              {"params", {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}}}}
                             .dump());
  s.sendRaw(keystrokes);
  const Json published = s.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump();
  // The name in the message shows which text was analysed: `Dupx` occurs in the last one alone.
  EXPECT_EQ(published["params"]["diagnostics"][0]["message"], "unknown instruction `Dupx`; did you mean `Dup`?");
  // Success means waiting the full 600 ms in silence, so this line always costs that time.
  EXPECT_TRUE(s.notification("textDocument/publishDiagnostics", 600).is_null()) << "a second publication";
  // A change of a range, as a client that sends pieces would: "Dupx" becomes "Dup".
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                                      {"contentChanges", {{{"range", range(0, 3, 4)}, {"text", ""}}}}});
  const Json pieced = s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
  EXPECT_TRUE(contains(pieced, {{{"range", range(0, 0, 3)}, {"severity", 2}}}))  // the checker: Dup on an empty stack
      << pieced.dump();
  EXPECT_EQ(s.request("textDocument/hover", at(1, 1))["result"]["contents"]["value"],
            "`End`: ends the program (status 0) (needs nothing; stack effect 0)");
  // Fixed: the warning that the error held back shows.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                                      {"contentChanges", {{{"text", "Jump nowhere\n"}}}}});
  const Json fixed = s.notification("textDocument/publishDiagnostics");
  EXPECT_TRUE(contains(fixed["params"]["diagnostics"], {{{"severity", 2}, {"range", range(0, 5, 12)}}})) << fixed.dump();
  // Closed: its diagnostics are cleared.
  s.notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  // An empty list makes the editor take its marks away; without it they would outlive the closed
  // document.
  EXPECT_EQ(s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"], Json::array());
}

// Checks the stack depths the server works out, first as hints and an unreachable stretch, then as
// a warning for a value that is missing.
TEST(LspExchanges, TheStackCheckerGivesWarningsAndInlayHints) {
  Server s;
  s.initialize();
  // Push 1 makes the depth 1, the Call enters `one` with it, Push 2 makes it 2, and Store takes
  // both, leaving 0 at End.
  s.open("Push 1\nCall one\nStore\nEnd\nLabel one\n  Push 2\n  Return\n  Dup\n  Return\n");
  const Json diagnostics = s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
  // Store finds 2 values here (1, then the callee's 2): no warning there;
  // the two lines after the first Return are never reached, and greyed.
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_TRUE(contains(diagnostics[0], {{"severity", 2},
                                        {"tags", {1}},
                                        {"range", {{"start", {{"line", 7}, {"character", 2}}}, {"end", {{"line", 8}, {"character", 8}}}}}}))
      << diagnostics.dump();
  const Json hints = s.request("textDocument/inlayHint", {{"textDocument", {{"uri", kUri}}},
                                                          {"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                                     {"end", {{"line", 5}, {"character", 0}}}}}});
  // A hint stands at the start of its statement and gives the depth before it runs: 0 before Push
  // 1, 2 before Store. `Label one` shows 1, the depth its caller brings.
  EXPECT_TRUE(contains(hints["result"], {{{"position", {{"line", 0}, {"character", 0}}}, {"label", "depth 0"}},
                                         {{"position", {{"line", 1}, {"character", 0}}}, {"label", "depth 1"}},
                                         {{"position", {{"line", 2}, {"character", 0}}}, {"label", "depth 2"}},
                                         {{"position", {{"line", 3}, {"character", 0}}}, {"label", "depth 0"}},
                                         {{"position", {{"line", 4}, {"character", 0}}}, {"label", "depth 1"}},
                                         {{"position", {{"line", 5}, {"character", 2}}}, {"label", "depth 1"}}}))
      << hints.dump();
  // One Push short: the checker's warning, at Store.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "Push 1\nStore\nEnd\n"}}}}});
  const Json short_ = s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
  ASSERT_EQ(short_.size(), 1u) << short_.dump();
  EXPECT_TRUE(contains(short_[0], {{"severity", 2}, {"range", range(1, 0, 5)}})) << short_.dump();
}

// Runs the same text through a server for each encoding and compares positions in both directions:
// those the server reports and those it is asked about.
TEST(LspExchanges, PositionsCountInTheEncodingAgreedOn) {
  // "é" is two bytes and one UTF-16 unit: 65 begins at byte 17, unit 16;
  // Outputnum at byte 21, unit 20.
  const std::string text = "print \"\xC3\xA9\"; Push 65; Outputnum\n";
  struct Case {
    Json capabilities;
    const char* encoding;
    int number, from, to;
  };
  // A client that offers no encodings gets UTF-16, the protocol's default; one that lists utf-8
  // first gets that. The columns differ by one after the "é", so a mix-up shows: unit 16 read as a
  // byte would be the space before 65.
  const std::vector<Case> cases = {
      {Json::object(), "utf-16", 16, 20, 29},
      {{{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}, "utf-8", 17, 21, 30},
  };
  for (const Case& c : cases) {
    // The encoding is settled during initialize, so each case needs a server of its own.
    Server s;
    s.initialize(c.capabilities);
    EXPECT_EQ(s.initializeResult()["capabilities"]["positionEncoding"], c.encoding);
    s.open(text);
    const Json d = s.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
    EXPECT_TRUE(contains(d, {{{"range", range(0, c.from, c.to)}}})) << c.encoding << ": " << d.dump();
    EXPECT_EQ(s.request("textDocument/hover", at(0, c.number))["result"]["contents"]["value"], "`65` = `0x41` = `'A'`")
        << c.encoding;
    // The request gives a position in the agreed encoding, and the edit that comes back must use
    // the same one, or the editor would replace the wrong characters.
    EXPECT_EQ(s.request("textDocument/codeAction", {{"textDocument", {{"uri", kUri}}},
                                                   {"range", range(0, c.from, c.from)},
                                                   {"context", {{"diagnostics", Json::array()}}}})["result"][0]["edit"]
                                                   ["changes"][kUri][0]["range"],
              range(0, c.from, c.to))
        << c.encoding;
  }
}

TEST(LspExchanges, ARenameToABadOrTakenNameIsRefused) {
  Server s;
  s.initialize();
  s.open("Label a\nLabel b\nJump a\n");
  struct Case {
    int line, character;
    const char* name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {2, 5, "b", std::string(msg::kRenameInvalid) + "b" + std::string(msg::kRenameTaken)},
      {2, 5, "two words", std::string(msg::kRenameInvalid) + "two words" + std::string(msg::kRenameInvalidWhy)},
      {2, 5, "", std::string(msg::kRenameInvalid) + std::string(msg::kRenameInvalidWhy)},
      {2, 1, "c", std::string(msg::kNoLabelHere)},
  };
  for (const Case& c : cases) {
    Json params = at(c.line, c.character);
    params["newName"] = c.name;
    const Json r = s.request("textDocument/rename", params);
    ASSERT_TRUE(r.contains("error")) << c.name << ": " << r.dump();
    // The protocol's code for a request that was well formed but could not be carried out.
    EXPECT_EQ(r["error"]["code"], -32803) << c.name;
    EXPECT_EQ(r["error"]["message"], c.message) << c.name;
  }
}

// Sends one faulty message after another to the same server; each gets its error, and afterwards
// an ordinary document and a regular shutdown must still work.
TEST(LspExchanges, BadInputIsAnsweredAndTheServerGoesOn) {
  Server s;
  // Before initialize: refused.
  EXPECT_EQ(s.request("textDocument/hover", at(0, 0))["error"]["code"], -32002);
  // The refusal above must not use up the chance to initialize.
  s.initialize();
  struct Case {
    const char* name;
    std::string bytes;
    // The id the error must carry: that of the request where it could be read, otherwise null.
    Json id;
    int code;
  };
  // 64 MiB and one byte, 67108865. Only the header is made here; the body is sent in the loop.
  const std::string big = "Content-Length: " + std::to_string((64u << 20) + 1) + "\r\n\r\n";
  // The codes are those of JSON-RPC: -32700 unreadable, -32600 not a valid request, -32601 unknown
  // method, -32602 bad parameters. A bad header counts as unreadable, too large a body as an
  // invalid request.
  const std::vector<Case> cases = {
      {"malformed JSON", framed("{\"jsonrpc\": \"2.0\", \"id\": 7, \"method\""), nullptr, -32700},
      {"not an object", framed("[1, 2]"), nullptr, -32600},
      {"no method", framed(R"({"jsonrpc":"2.0","id":8})"), 8, -32600},
      {"a header without Content-Length", "Content-Type: x\r\n\r\n", nullptr, -32700},
      {"a bad Content-Length", "Content-Length: 12x\r\n\r\n", nullptr, -32700},
      {"an unknown method", framed(R"({"jsonrpc":"2.0","id":9,"method":"textDocument/frobnicate"})"), 9, -32601},
      {"a document never opened", framed(Json{{"jsonrpc", "2.0"}, {"id", 10}, {"method", "textDocument/hover"}, {"params", at(0, 0)}}.dump()),
       10, -32602},
      {"parameters of the wrong type",
       framed(R"({"jsonrpc":"2.0","id":11,"method":"textDocument/definition","params":{"textDocument":{"uri":3}}})"), 11, -32602},
      {"a body larger than the server takes", big, nullptr, -32600},
  };
  for (const Case& c : cases) {
    s.sendRaw(c.bytes);
    // Compares pointers, not text, which is enough because the last row is compared with itself.
    // The announced body has to follow its header, or the server would take the frames sent next
    // for part of it.
    if (c.name == cases.back().name) s.sendRaw(std::string((64u << 20) + 1, 'x'));  // skipped unread
    // Each case is answered before the next is sent, so the several errors with a null id cannot
    // be confused.
    const Json r = s.answer(c.id);
    ASSERT_TRUE(r.contains("error")) << c.name << ": " << r.dump();
    EXPECT_EQ(r["error"]["code"], c.code) << c.name;
  }
  // A notification the server does not know is dropped without an answer.
  s.notify("$/cancelRequest", {{"id", 3}});
  s.open("End\n");
  // The requests before it had ids 1 and 2, so this one has 3, the id just named in the cancel
  // notification; it must be answered in full nevertheless.
  EXPECT_EQ(s.request("textDocument/hover", at(0, 1))["result"]["contents"]["value"],
            "`End`: ends the program (status 0) (needs nothing; stack effect 0)");
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  // After shutdown any request but exit is invalid, even one that was answered a moment ago.
  EXPECT_EQ(s.request("textDocument/hover", at(0, 1))["error"]["code"], -32600);
  s.notify("exit", nullptr);
  // Status 0 is for an exit that follows a shutdown; without one it is 1, as the next test checks.
  EXPECT_EQ(s.child().waitStatus(kWaitMs), 0);
}

// Three ways to lose the client, each with a new server; all must lead to status 1.
TEST(LspExchanges, TheServerEndsWhenItsClientDoes) {
  {  // exit without shutdown
    Server s;
    s.initialize();
    s.notify("exit", nullptr);
    EXPECT_EQ(s.child().waitStatus(kWaitMs), 1);
  }
  {  // the client vanishes mid-frame
    Server s;
    s.initialize();
    s.sendRaw("Content-Length: 100\r\n\r\n{\"jsonrpc\"");
    s.closeInput();
    // The header promises 100 bytes and 10 arrive before the input ends, so the server must give
    // up waiting for the rest.
    EXPECT_EQ(s.child().waitStatus(kWaitMs), 1);
    // 0 means that the process ended by itself and was not killed by a signal.
    EXPECT_EQ(s.child().endingSignal(), 0);
  }
  {  // nobody reads the answers any more
    Server s;
    s.initialize();
    s.child().closeOut();
    // Its first write fails and it ends; what is sent after that finds no reader.
    std::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, a write to the ended server throws instead of killing the test.
    // Whether it has ended by the first or second message is a matter of timing, so both outcomes
    // are accepted. The setting holds for the whole test process from here on.
    try {
      s.open("End\n");
      s.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                          {"contentChanges", {{{"text", "Dup\n"}}}}});
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(s.child().waitStatus(kWaitMs), 1);
    // Its own failed write must end the server in an orderly way, not through SIGPIPE.
    EXPECT_EQ(s.child().endingSignal(), 0);
  }
}

// Opens a text whose analysis does not fit in the limited memory and expects an error message
// instead of a crash, then normal service.
TEST(LspExchanges, ADocumentTooLargeForTheMemoryIsRefusedAndTheServerGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the memory limit";
#endif
  // 60 MB of text under a limit of 256 MiB: reading it is refused.
  std::string text;
  while (text.size() < 60'000'000) text += "Label l\n    Push 12345\n    Jump l\n";
  // The text comes to 60000004 bytes, or about 65.3 million once JSON has written each line break
  // as two characters. That is still under 64 MiB, so it is the memory and not the size of the
  // frame that is tested.
  Server s(256u << 20);
  s.initialize();
  s.open(text);
  text = {};
  // Refused as the frame is read (an error without an id) or as the text is
  // analysed (a message for the user: a notification has no answer).
  const Json refused = s.next();
  // next() is used directly because either form may come, and answer() or notification() would
  // wait for just one of them.
  if (refused.contains("error")) {
    EXPECT_EQ(refused["error"]["code"], -32603) << refused.dump();
    EXPECT_EQ(refused["error"]["message"], msg::kOutOfMemory);
  } else {
    EXPECT_EQ(refused["method"], "window/showMessage") << refused.dump();
    EXPECT_EQ(refused["params"]["message"], msg::kNotificationOutOfMemory);
  }
  // The same code as for a document never opened: the refused text has left no half-opened
  // document behind.
  EXPECT_EQ(s.request("textDocument/hover", at(0, 1))["error"]["code"], -32602);
  // The same name may be opened again, now with a text that fits.
  s.open("End\n");
  EXPECT_EQ(s.request("textDocument/hover", at(0, 1))["result"]["contents"]["value"],
            "`End`: ends the program (status 0) (needs nothing; stack effect 0)");
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  s.notify("exit", nullptr);
  EXPECT_EQ(s.child().waitStatus(kWaitMs), 0);
}

// The server's times on documents this large are measured, not asserted
// here (README, the editors' section): this checks the answer.
TEST(LspExchanges, AHundredThousandLinesAreAnswered) {
  // A chain of 20000 subroutines, each calling the next: 100004 lines.
  std::string text = "Call l0\nEnd\n";
  for (int k = 0; k < 20000; ++k)
    text += "Label l" + std::to_string(k) + "\n    Push " + std::to_string(k) + "\n    Call l" + std::to_string(k + 1) +
            "\n    Discard\n    Return\n";
  // Ends the chain; without it the last Call would name a missing label and be reported.
  text += "Label l20000\nReturn\n";
  Server s;
  s.initialize();
  s.open(text);
  const Json published = s.notification("textDocument/publishDiagnostics");
  // The output is cut short, as a failure could otherwise print a huge list.
  EXPECT_EQ(published["params"]["diagnostics"], Json::array()) << published.dump().substr(0, 400);
  const Json r = s.request("textDocument/references", at(99994, 10));
  EXPECT_EQ(r["result"].size(), 2u) << r.dump().substr(0, 200);
}

}  // namespace
