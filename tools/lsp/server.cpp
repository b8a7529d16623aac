/*
 * Turns framed JSON-RPC messages into lists of answer texts, which the caller writes out. handle
 * parses a frame and dispatch picks the method; a result comes back as a return value, a refusal
 * as a thrown RpcError. Open texts live in documents_ by URI. A change only replaces the text and
 * sets a due time in pending_, so the caller must watch nextDue and call due for the new
 * diagnostics to go out. Requests at a cursor start with place, and most go on to occurrences.
 * Apart from exit, methods need initialize first, and after shutdown only exit is taken.
 */
#include "server.hpp"

#include <gmp.h>

#include <algorithm>
#include <new>
#include <set>
#include <string_view>

#include "escapes.hpp"
#include "isa/instruction.hpp"
#include "lsp_messages.hpp"

namespace quorin::lsp {

namespace {

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
// For requests that are well formed but cannot be carried out, such as a rename to a name already
// taken.
constexpr int kRequestFailed = -32803;

// Protocol constants.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kTagUnnecessary = 1;
constexpr int kHintType = 1;
constexpr int kMessageError = 1;
constexpr int kHighlightRead = 2;
constexpr int kHighlightWrite = 3;
constexpr int kSymbolFunction = 12;
constexpr int kSymbolVariable = 13;
constexpr int kSymbolConstant = 14;
constexpr int kSymbolKey = 20;
constexpr int kCompletionFunction = 3;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionVariable = 6;
constexpr int kCompletionConstant = 21;
// The client is asked for the whole text on each change, though Server::change also applies
// changes that carry a range.
constexpr int kSyncFull = 1;
constexpr const char* kMarkdown = "markdown";

// Thrown by dispatch and what it calls, and caught in handle. It does not derive from
// std::exception, so it needs its own handler there. For a notification it is dropped, as there is
// no id to answer.
struct RpcError {
  int code;
  std::string message;
};

// The replace handler puts U+FFFD in place of bytes that are not UTF-8. With the library's
// default, dump would throw on them, and document text, labels and exception texts can all end up
// in an answer.
std::string text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string response(const Json& id, Json result) {
  Json r = Json::object();  // the result moved in, not copied: it may be large
  r["jsonrpc"] = "2.0";
  r["id"] = id;
  r["result"] = std::move(result);
  return text(r);
}

// The id is null when the request's own id could not be read, as with a bad frame or text that is
// not JSON.
std::string errorResponse(const Json& id, int code, std::string_view message) {
  return text(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string notification(std::string_view method, Json params) {
  Json n = Json::object();
  n["jsonrpc"] = "2.0";
  n["method"] = method;
  n["params"] = std::move(params);
  return text(n);
}

// Zero takes the plural form: 0 transfers, 1 transfer, 2 transfers.
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + std::string(n == 1 ? one : many);
}

// An instruction's textual form without its argument: `If Zero`.
std::string formText(Opcode op) { return std::string(info(op).text); }

// "needs 2 values; stack effect -1" for an opcode.
std::string stackText(Opcode op) {
  const OpcodeInfo& i = info(op);
  std::string out = std::string(msg::kNeeds);
  if (i.values == 0 && i.calls == 0) out += msg::kNothing;
  if (i.values > 0) out += plural(i.values, msg::kValue, msg::kValues);
  // The comma is written only when a count of values stands before it; otherwise the text reads:
  // needs a call in progress.
  if (i.calls > 0) out += (i.values > 0 ? ", " : "") + std::string(msg::kACall);
  // Both counts become int before the subtraction so that the difference can fall below zero.
  // to_string writes the minus itself, so only a plus has to be added, and an effect of zero stays
  // a bare 0.
  const int effect = static_cast<int>(i.leaves) - static_cast<int>(i.values);
  out += "; " + std::string(msg::kEffect) + (effect > 0 ? "+" : "") + std::to_string(effect);
  return out;
}

std::string instructionHover(Opcode op) {
  return "`" + formText(op) + "`: " + std::string(info(op).meaning) + " (" + stackText(op) + ")";
}

// A byte as a character literal of the assembler: 'A', '\n', '\x07'.
std::string characterLiteral(unsigned long code) {
  // Expects a code from 0 to 255, which numberHover sees to. The literal is quote's text with its
  // first and last characters cut off and single quotes put round the rest. The two quote
  // characters are handled apart, since which of them needs a backslash depends on the quotes that
  // enclose it.
  const char c = static_cast<char>(code);
  std::string q = asmtext::quote(std::string(1, c));
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  return "'" + q.substr(1, q.size() - 2) + "'";
}

// A number in decimal, hexadecimal and as a character.
std::string numberHover(const std::string& decimal) {
  mpz_t z;
  // GMP initialises z even when the text is no number, so it has to be cleared on this path too.
  if (mpz_init_set_str(z, decimal.c_str(), 10) != 0) {
    mpz_clear(z);
    return decimal;
  }
  // mpz_sizeinbase counts digits without the sign, so two more bytes make room for a minus and the
  // closing NUL. For -255 it gives 2: the buffer holds 4 bytes, mpz_get_str writes -ff and a NUL,
  // and the resize below leaves 3 characters. The minus is then taken off so that it can stand
  // before the prefix, as -0xff.
  std::string hex(mpz_sizeinbase(z, 16) + 2, '\0');
  mpz_get_str(hex.data(), 16, z);
  hex.resize(std::char_traits<char>::length(hex.c_str()));
  const bool negative = !hex.empty() && hex[0] == '-';
  if (negative) hex.erase(0, 1);
  std::string out = "`" + decimal + "` = `" + (negative ? "-" : "") + "0x" + hex + "` = ";
  // In this range the number is shown as the character itself: 65 gives `65` = `0x41` = `'A'`. The
  // sign and size are tested before mpz_get_ui, which would drop the sign and the high bits of
  // other numbers.
  if (mpz_sgn(z) >= 0 && mpz_cmp_ui(z, 255) <= 0) {
    out += "`" + characterLiteral(mpz_get_ui(z)) + "`";
  } else if (mpz_sgn(z) >= 0 && mpz_cmp_ui(z, 1114111) <= 0) {
    // Above 255 the low byte is what counts: 321 % 256 is 65, so the hover names the byte 'A'.
    out += std::string(msg::kWritesByte) + "`" + characterLiteral(mpz_get_ui(z) % 256) + "`";
  } else {
    out += msg::kNoCharacter;
  }
  mpz_clear(z);
  return out;
}

// Looks before it reads, so that the error can name the missing member. The reference points into
// j and must not outlive it. A member of the wrong type is noticed only when the caller converts
// it; the library then throws, and handle answers that with kInvalidParams as well.
const Json& member(const Json& j, const char* name) {
  if (!j.is_object() || !j.contains(name)) throw RpcError{kInvalidParams, std::string(msg::kInvalidParams) + name};
  return j.at(name);
}

}  // namespace

// Returns the texts in the order they must be sent; the list is empty when there is nothing to
// say. Frames that FrameReader marked as bad or too large are answered with a null id, since there
// is no body to take one from.
std::vector<std::string> Server::handle(const Frame& frame, Clock::time_point now) {
  std::vector<std::string> out;
  if (frame.kind == Frame::Kind::BadHeader) {
    out.push_back(errorResponse(nullptr, kParseError, msg::kBadHeader));
    return out;
  }
  if (frame.kind == Frame::Kind::TooLarge) {
    out.push_back(errorResponse(nullptr, kInvalidRequest, msg::kTooLarge));
    return out;
  }
  Json message;
  try {
    message = Json::parse(frame.body);
  } catch (const Json::exception&) {
    out.push_back(errorResponse(nullptr, kParseError, msg::kParseError));
    return out;
  } catch (const std::bad_alloc&) {
    out.push_back(errorResponse(nullptr, kInternalError, msg::kOutOfMemory));
    return out;
  }
  // Only an integer or string id makes a message a request. With any other id, null included, it
  // is handled as a notification and its result is thrown away.
  const bool hasId = message.is_object() && message.contains("id") &&
                     (message["id"].is_number_integer() || message["id"].is_string());
  const Json id = hasId ? message["id"] : Json(nullptr);
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours (we send none) is left alone.
    if (message.is_object() && (message.contains("result") || message.contains("error"))) return out;
    out.push_back(errorResponse(id, kInvalidRequest, msg::kInvalidRequest));
    return out;
  }
  const std::string method = message["method"];
  // Missing params become an empty object, so a method that needs a member fails in member() with
  // that member's name. Large texts are moved out of the message, not copied.
  const Json params = message.contains("params") ? std::move(message["params"]) : Json::object();
  try {
    // dispatch may add notifications to out while it runs, and these go before the response.
    Json result = dispatch(method, params, hasId, now, out);
    if (hasId) out.push_back(response(id, std::move(result)));
  } catch (const RpcError& e) {
    if (hasId) out.push_back(errorResponse(id, e.code, e.message));
  } catch (const Json::exception& e) {
    // Json::exception and std::bad_alloc both derive from std::exception, so their handlers must
    // stay ahead of the general one.
    if (hasId) out.push_back(errorResponse(id, kInvalidParams, std::string(msg::kInvalidParams) + e.what()));
  } catch (const std::bad_alloc&) {
    // A notification has no answer: the user is told all the same.
    if (hasId) out.push_back(errorResponse(id, kInternalError, msg::kOutOfMemory));
    else out.push_back(notification("window/showMessage", {{"type", kMessageError}, {"message", msg::kNotificationOutOfMemory}}));
  } catch (const std::exception& e) {
    if (hasId) out.push_back(errorResponse(id, kInternalError, std::string(msg::kInternal) + e.what()));
  }
  return out;
}

Json Server::dispatch(const std::string& method, const Json& params, bool request, Clock::time_point now,
                      std::vector<std::string>& out) {
  // The order of the checks is the protocol's life cycle: exit is taken at any time, then shutdown
  // closes the door to everything else, initialize included, and the methods below run only once
  // initialized_ is set.
  if (method == "exit") {
    exited_ = true;
    return nullptr;
  }
  if (shutdown_) throw RpcError{kInvalidRequest, std::string(msg::kShutDown)};
  if (method == "initialize") {
    initialized_ = true;
    return initialize(params);
  }
  if (!initialized_) throw RpcError{kServerNotInitialized, std::string(msg::kNotInitialized)};
  if (method == "initialized" || method == "textDocument/didSave" || method == "workspace/didChangeConfiguration")
    return nullptr;
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/didOpen") {
    open(params, out);
    return nullptr;
  }
  if (method == "textDocument/didChange") {
    change(params, now);
    return nullptr;
  }
  if (method == "textDocument/didClose") {
    const std::string uri = member(member(params, "textDocument"), "uri");
    // Erasing a URI that is not open does nothing, and the empty list still goes out, which clears
    // whatever problems the client shows for it.
    documents_.erase(uri);
    pending_.erase(uri);
    releaseMemory();
    out.push_back(notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}}));
    return nullptr;
  }
  if (method == "textDocument/definition") return definition(params);
  if (method == "textDocument/references") return references(params);
  if (method == "textDocument/documentHighlight") return highlights(params);
  if (method == "textDocument/prepareRename") return prepareRename(params);
  if (method == "textDocument/rename") return rename(params);
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/completion") return completion(params);
  if (method == "textDocument/documentSymbol") return documentSymbol(params);
  if (method == "textDocument/codeAction") return codeAction(params);
  if (method == "textDocument/inlayHint") return inlayHint(params);
  // Notifications the server has no use for ($/cancelRequest, $/setTrace, ...)
  // are dropped; a request gets its error.
  if (!request) return nullptr;
  throw RpcError{kMethodNotFound, std::string(msg::kMethodNotFound) + method};
}

// Sets encoding_, which each later conversion between the client's characters and the document's
// columns uses, and returns the capabilities.
Json Server::initialize(const Json& params) {
  // UTF-8 positions when the client offers them, else the protocol's UTF-16.
  const Json* offered = nullptr;
  // The const operator[] of the JSON library does not check that a member exists, so each lookup
  // comes after contains. general.positionEncodings wins when offsetEncoding is offered too.
  if (params.is_object() && params.contains("capabilities")) {
    const Json& caps = params["capabilities"];
    if (caps.is_object() && caps.contains("general") && caps["general"].is_object() &&
        caps["general"].contains("positionEncodings"))
      offered = &caps["general"]["positionEncodings"];
    else if (caps.is_object() && caps.contains("offsetEncoding"))
      offered = &caps["offsetEncoding"];
  }
  // UTF-16 is put in place first, so a missing offer, or one that is no array, leaves the
  // protocol's default. The client's order of preference is not weighed: utf-8 anywhere in the
  // list is enough.
  encoding_ = Encoding::Utf16;
  if (offered && offered->is_array())
    for (const Json& e : *offered)
      if (e == "utf-8") encoding_ = Encoding::Utf8;
  const std::string encoding = encoding_ == Encoding::Utf8 ? "utf-8" : "utf-16";
  // Each provider named here has its branch in dispatch, so a new feature needs a change in both
  // places. The space as trigger character makes the client ask again after each word of an
  // instruction.
  Json capabilities = {
      {"positionEncoding", encoding},
      {"textDocumentSync", {{"openClose", true}, {"change", kSyncFull}, {"save", false}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", Json::array({" "})}}},
      {"documentSymbolProvider", true},
      {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
      {"inlayHintProvider", true},
  };
  return {{"capabilities", capabilities},
          {"offsetEncoding", encoding},
          {"serverInfo", {{"name", msg::kName}, {"version", QUORIN_VERSION}}}};
}

// Throws when the URI is not open, so callers need no null check. The reference is to the entry in
// documents_ and ends when that entry is erased.
Document& Server::document(const Json& textDocument) {
  const std::string uri = member(textDocument, "uri");
  const auto it = documents_.find(uri);
  if (it == documents_.end()) throw RpcError{kInvalidParams, std::string(msg::kNotOpen) + uri};
  return it->second;
}

Server::Place Server::place(const Json& params) {
  const Json& textDocument = member(params, "textDocument");
  Document& doc = document(textDocument);
  const Json& pos = member(params, "position");
  const int line = member(pos, "line").get<int>() + 1;
  const int column = doc.column(line, member(pos, "character").get<int>(), encoding_);
  const asmtext::LabelMention* label = doc.labelAt(line, column);
  // A name is looked up only when no label is there, so at most one of the two pointers is set;
  // both are null elsewhere in the text. Reading the uri unchecked is possible because document()
  // has already found it.
  return {&doc, textDocument["uri"], line, column, label, label ? nullptr : doc.nameAt(line, column)};
}

Json Server::position(Document& doc, int line, int column) const {
  Json p = Json::object();
  p["line"] = line < 1 ? 0 : line - 1;
  p["character"] = line < 1 ? 0 : doc.character(line, column, encoding_);
  return p;
}

// The end is exclusive: column 5 with length 4 ends at column 9. A negative length counts as 0,
// which gives an empty range, and the range stays on one line.
Json Server::range(Document& doc, const asmtext::Span& span) const {
  Json r = Json::object();
  r["start"] = position(doc, span.line, span.column);
  r["end"] = position(doc, span.line, span.column + std::max(span.length, 0));
  return r;
}

Json Server::diagnostic(Document& doc, const asmtext::Diagnostic& d, int severity) const {
  Json r = range(doc, {d.line, d.column, d.length});
  // range covers one line only, so a diagnostic that runs on to a later line gets its end from
  // endLine and endColumn.
  if (d.endLine > d.line) r["end"] = position(doc, d.endLine, d.endColumn);
  Json diag = {{"range", r}, {"severity", severity}, {"source", msg::kSource}, {"message", d.message}};
  if (d.unneeded) diag["tags"] = Json::array({kTagUnnecessary});
  if (!d.suggestion.empty()) diag["data"] = {{"suggestion", d.suggestion}};
  return diag;
}

Json Server::location(Document& doc, const std::string& uri, const asmtext::Span& span) const {
  return {{"uri", uri}, {"range", range(doc, span)}};
}

// Opening a URI that is already open replaces its text. Diagnostics go out at once, without the
// pause that follows a change, so an older due time is removed.
void Server::open(const Json& params, std::vector<std::string>& out) {
  const Json& td = member(params, "textDocument");
  const std::string uri = member(td, "uri");
  documents_.insert_or_assign(uri, Document(member(td, "text").get<std::string>()));
  pending_.erase(uri);
  try {
    out.push_back(publish(uri));
  } catch (const std::bad_alloc&) {
    // The rethrow takes the failure to handle, which tells the user. Later requests for this URI
    // are then refused with kNotOpen.
    documents_.erase(uri);  // too large to analyse: as if never opened
    releaseMemory();
    throw;
  }
}

// Replaces the text but publishes nothing; due does that later. An empty list of changes sets no
// due time.
void Server::change(const Json& params, Clock::time_point now) {
  Document& doc = document(member(params, "textDocument"));
  const Json& changes = member(params, "contentChanges");
  if (!changes.is_array() || changes.empty()) return;
  // The server asks for whole texts; a change with a range (from a client
  // that sends pieces all the same) is applied in its place.
  for (const Json& c : changes) {
    std::string text = member(c, "text").get<std::string>();
    if (!c.contains("range")) {
      doc.replace(std::move(text));
      continue;
    }
    // Each range refers to the text as the changes before it left it, so the offsets must be
    // worked out anew on every turn of the loop, after the previous replace.
    const Json& r = c["range"];
    const std::size_t from = doc.offset(member(member(r, "start"), "line").get<int>() + 1,
                                        member(member(r, "start"), "character").get<int>(), encoding_);
    const std::size_t to = doc.offset(member(member(r, "end"), "line").get<int>() + 1,
                                      member(member(r, "end"), "character").get<int>(), encoding_);
    std::string whole = doc.text();
    // A range of offsets 4 to 7 replaces three bytes. When the end lies before the start, the
    // count is 0 and the text is inserted at from.
    whole.replace(from, std::max(from, to) - from, text);
    doc.replace(std::move(whole));
  }
  // Every change moves the due time on, so a run of quick edits leads to one publication,
  // kDebounce after the last of them.
  pending_[params["textDocument"]["uri"]] = now + kDebounce;
}

std::vector<std::string> Server::due(Clock::time_point now) {
  std::vector<std::string> out;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    // The URI is copied because erase destroys the key it comes from; erase also returns the next
    // entry, which keeps the loop valid.
    const std::string uri = it->first;
    it = pending_.erase(it);
    // publish uses at(), which throws for a URI that is not in documents_.
    if (documents_.count(uri) != 0) out.push_back(publish(uri));
  }
  return out;
}

// Empty when nothing is pending; main then waits for input without a timeout. Otherwise it gives
// the earliest time, found by going through all entries.
std::optional<Clock::time_point> Server::nextDue() const {
  std::optional<Clock::time_point> next;
  for (const auto& [uri, at] : pending_)
    if (!next || at < *next) next = at;
  return next;
}

// Sends the full list each time, errors first, because the client replaces its old list with the
// new one; an empty list therefore clears the problems that have been put right.
std::string Server::publish(const std::string& uri) {
  Document& doc = documents_.at(uri);
  const asmtext::Assembly& a = doc.assembly();
  Json list = Json::array();
  for (const auto& d : a.errors) list.push_back(diagnostic(doc, d, kSeverityError));
  for (const auto& d : doc.warnings()) list.push_back(diagnostic(doc, d, kSeverityWarning));
  Json params = Json::object();
  params["uri"] = uri;
  params["diagnostics"] = std::move(list);
  return notification("textDocument/publishDiagnostics", std::move(params));
}

// Compares keys, not the written text. The pointers go into the document's assembly, so they must
// be used before its text is replaced.
std::vector<const asmtext::LabelMention*> Server::mentions(Document& doc, const std::string& key) {
  std::vector<const asmtext::LabelMention*> out;
  for (const auto& m : doc.assembly().labels)
    if (m.key == key) out.push_back(&m);
  return out;
}

// Gives the mentions of whatever place found, definitions among them: labels are matched by key,
// names by the index of their value. The list is empty when the cursor is on neither, so callers
// can loop over it without a check.
std::vector<Server::Occurrence> Server::occurrences(const Place& p) {
  std::vector<Occurrence> out;
  if (p.label) {
    for (const auto* m : mentions(*p.doc, p.label->key)) out.push_back({m->span, m->definition});
  } else if (p.name) {
    for (const auto& m : p.doc->assembly().nameMentions)
      if (m.value == p.name->value) out.push_back({m.span, m.definition});
  }
  return out;
}

namespace {

// The name given by a `cell` or `const` line, if `name` is one.
const srcmap::NamedValue* namedValue(const asmtext::Assembly& a, const std::string& name) {
  for (const auto& n : a.names)
    if (n.name == name) return &n;
  return nullptr;
}

// What a mention of a name names.
const srcmap::NamedValue* namedValue(const asmtext::Assembly& a, const asmtext::NameMention& m) {
  // m.value is an index into a.names. One that is out of range yields null, which callers must
  // test: hover then gives no answer, completion and the outline pass over the name.
  return m.value < a.names.size() ? &a.names[m.value] : nullptr;
}

// What a name stands for, in a word and its value: `cell 3`, `const 42`.
std::string namedDetail(const srcmap::NamedValue& n) {
  return std::string(n.cell ? msg::kNamedCell : msg::kConstDetail) + std::to_string(n.value);
}

}  // namespace

Json Server::definition(const Json& params) {
  const Place p = place(params);
  for (const Occurrence& o : occurrences(p))
    if (o.definition) return location(*p.doc, p.uri, o.span);  // the first Label is the one that counts
  return nullptr;
}

Json Server::references(const Json& params) {
  const Place p = place(params);
  Json out = Json::array();
  // Definitions are listed unless the client's context says otherwise.
  bool declarations = true;
  if (params.contains("context") && params["context"].is_object() && params["context"].contains("includeDeclaration"))
    declarations = params["context"]["includeDeclaration"].get<bool>();
  for (const Occurrence& o : occurrences(p))
    if (declarations || !o.definition) out.push_back(location(*p.doc, p.uri, o.span));
  return out;
}

Json Server::highlights(const Json& params) {
  const Place p = place(params);
  Json out = Json::array();
  for (const Occurrence& o : occurrences(p))
    out.push_back({{"range", range(*p.doc, o.span)}, {"kind", o.definition ? kHighlightWrite : kHighlightRead}});
  return out;
}

Json Server::prepareRename(const Json& params) {
  const Place p = place(params);
  // The placeholder is the label as written at this place, not its key.
  if (p.label) return {{"range", range(*p.doc, p.label->span)}, {"placeholder", p.label->written}};
  if (p.name) return {{"range", range(*p.doc, p.name->span)}, {"placeholder", p.name->name}};
  throw RpcError{kRequestFailed, std::string(msg::kNoLabelHere)};
}

Json Server::rename(const Json& params) {
  const Place p = place(params);
  const std::string name = member(params, "newName");
  if (!p.label && !p.name) throw RpcError{kRequestFailed, std::string(msg::kNoLabelHere)};
  // Always throws, so the code after a check runs only when the name has passed it.
  const auto refuse = [&](std::string_view why) {
    throw RpcError{kRequestFailed, std::string(msg::kRenameInvalid) + name + std::string(why)};
  };
  const asmtext::Assembly& a = p.doc->assembly();
  if (p.label) {
    if (!asmtext::isBareName(name)) refuse(msg::kRenameInvalidWhy);
    // A clash needs a bare label written just like the new name but with another key. Giving a
    // label its own name again is let through.
    for (const auto& m : a.labels)
      if (m.bare && m.written == name && m.key != p.label->key) refuse(msg::kRenameTaken);
  } else {
    // Names of cells and constants are apart from labels: a label may have
    // the new name already.
    if (!asmtext::isValueName(name)) refuse(msg::kRenameNameInvalidWhy);
    // Renaming to the present name is no clash, though namedValue would find it.
    if (name != p.name->name && namedValue(a, name)) refuse(msg::kRenameNameTaken);
  }
  Json edits = Json::array();
  // Definitions and uses are edited together, or the text would no longer assemble to the same
  // program.
  for (const Occurrence& o : occurrences(p)) edits.push_back({{"range", range(*p.doc, o.span)}, {"newText", name}});
  return {{"changes", {{p.uri, edits}}}};
}

// Tries label, name, instruction words and argument in that order. A branch that finds something
// sets value and span together; an empty value at the end means null, no hover.
Json Server::hover(const Json& params) {
  const Place p = place(params);
  std::string value;
  asmtext::Span span;
  if (const asmtext::LabelMention* at = p.label) {
    std::size_t transfers = 0;
    std::vector<int> definedAt;
    for (const auto* m : mentions(*p.doc, at->key)) {
      if (m->definition) definedAt.push_back(m->span.line);
      else ++transfers;
    }
    value = "Label `" + at->written + "`: ";
    if (definedAt.empty()) {
      value += msg::kLabelUndefined;
    } else {
      value += std::string(msg::kLabelDefinedAt) + std::to_string(definedAt[0]);
      for (std::size_t k = 1; k < definedAt.size(); ++k) value += std::string(msg::kLabelAlsoAt) + std::to_string(definedAt[k]);
    }
    value += "; " + std::string(msg::kNamedBy) + plural(transfers, msg::kTransfer, msg::kTransfers);
    span = at->span;
  } else if (p.name) {
    span = p.name->span;
    if (const srcmap::NamedValue* n = namedValue(p.doc->assembly(), *p.name)) {
      int givenAt = 0;
      for (const Occurrence& o : occurrences(p))
        if (o.definition) givenAt = o.span.line;
      value = "`" + n->name + "`: " + std::string(n->cell ? msg::kNamedCell : msg::kNamedConstant) +
              std::to_string(n->value) + std::string(msg::kNameGivenAt) + std::to_string(givenAt) + "; " +
              numberHover(std::to_string(n->value));
    }
  } else if (const asmtext::Statement* s = p.doc->statementAt(p.line, p.column)) {
    if (covers(s->words, p.line, p.column)) {
      span = s->words;
      switch (s->kind) {
        case asmtext::LineKind::Instruction: value = instructionHover(s->op); break;
        case asmtext::LineKind::Raw: value = msg::kDirectiveRaw; break;
        case asmtext::LineKind::Bytes: value = msg::kDirectiveBytes; break;
        case asmtext::LineKind::Print: value = msg::kDirectivePrint; break;
      }
    } else if (covers(s->argument, p.line, p.column) && !s->value.empty()) {
      span = s->argument;
      value = numberHover(s->value);
    }
  }
  if (value.empty()) return nullptr;
  return {{"contents", {{"kind", kMarkdown}, {"value", value}}}, {"range", range(*p.doc, span)}};
}

// Works from the text before the cursor, cut into words. The finished words choose the instruction
// forms that may follow, and what is offered is the next word of each form, or its argument once
// the form is complete.
Json Server::completion(const Json& params) {
  const Place p = place(params);
  const std::string_view line = p.doc->line(p.line);
  const std::string_view prefix = line.substr(0, std::min<std::size_t>(static_cast<std::size_t>(p.column - 1), line.size()));
  // With `12: If Z` before the cursor the words are 12:, If and Z. The position number is dropped,
  // Z is still being typed, and typing becomes 1. Only If is compared with the forms, so `If Zero`
  // offers Zero; narrowing the list by the Z is left to the client.
  std::vector<asmtext::LineWord> words = asmtext::wordsOfLine(prefix, p.line);
  // A position number in front (`12:`) is no word of the instruction.
  if (!words.empty() && words[0].text.size() > 1 && words[0].text.back() == ':' &&
      words[0].text.find_first_not_of("0123456789") == words[0].text.size() - 1)
    words.erase(words.begin());
  // After a blank the last word is finished and a new one begins, so `If ` also gives a typing of
  // 1.
  bool afterBlank = prefix.empty() || prefix.back() == ' ' || prefix.back() == '\t';
  // Only the words of the statement under way: those after the last `;`.
  for (std::size_t k = words.size(); k-- > 0;) {
    if (words[k].quoted || words[k].text != ";") continue;
    // Nothing follows the semicolon yet, so a new statement starts here even without a blank:
    // `Push 1;` offers whole instructions.
    if (k + 1 == words.size()) afterBlank = true;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    break;
  }
  // A comment or a quoted word under way: nothing to offer.
  if (prefix.find('#') != std::string_view::npos || (!words.empty() && words.back().quoted && !afterBlank))
    return Json::array();
  const std::size_t typing = afterBlank || words.empty() ? words.size() : words.size() - 1;  // the word being typed
  Json items = Json::array();
  auto instructionItem = [&](Opcode op, std::string label) {
    items.push_back({{"label", label},
                     {"kind", kCompletionKeyword},
                     {"detail", stackText(op)},
                     {"documentation", std::string(info(op).meaning)}});
  };
  if (typing == 0) {
    for (int k = 0; k < kLanguageOpcodes; ++k) instructionItem(static_cast<Opcode>(k), formText(static_cast<Opcode>(k)));
    for (const char* directive : {"raw", "bytes", "print", "cell", "const"})
      items.push_back({{"label", directive}, {"kind", kCompletionKeyword}});
    return items;
  }
  // The forms that the words typed so far begin.
  for (int k = 0; k < kLanguageOpcodes; ++k) {
    const Opcode op = static_cast<Opcode>(k);
    std::vector<asmtext::LineWord> form = asmtext::wordsOfLine(info(op).text, 0);
    // A form shorter than what has been typed cannot match. The finished words must then be equal
    // one by one, from the first.
    bool same = form.size() >= typing;
    for (std::size_t w = 0; same && w < typing; ++w) same = words[w].text == form[w].text;
    if (!same) continue;
    if (typing < form.size()) {
      // Forms that share this next word each give an item, with the stack effect and meaning of
      // their own opcode.
      instructionItem(op, form[typing].text);
    } else if (typing == form.size() && info(op).arg == ArgKind::Label) {
      // After Label, the names that transfers use and no Label defines yet;
      // after a transfer, every label.
      const auto& labels = p.doc->assembly().labels;
      // Stays empty for transfers, so the test in the loop below filters nothing for them.
      std::set<std::string> defined;
      if (op == Opcode::Label)
        for (const auto& m : labels)
          if (m.definition) defined.insert(m.key);
      // Definitions are compared by key, but repeats by the written text: a label used many times
      // is offered once, while two spellings of it would both appear.
      std::set<std::string> seen;
      for (const auto& m : labels) {
        if (defined.count(m.key) != 0 || !seen.insert(m.written).second) continue;
        items.push_back({{"label", m.written}, {"kind", kCompletionFunction}, {"detail", msg::kLabelCompletionDetail}});
      }
    } else if (typing == form.size() && info(op).arg == ArgKind::Number) {
      // The names given before this place: a name is given before it is used.
      const asmtext::Assembly& a = p.doc->assembly();
      for (const auto& m : a.nameMentions) {
        // On the cursor's own line a definition counts only when it starts before the cursor.
        if (!m.definition || m.span.line > p.line || (m.span.line == p.line && m.span.column >= p.column)) continue;
        const srcmap::NamedValue* n = namedValue(a, m);
        if (!n) continue;
        items.push_back({{"label", n->name}, {"kind", n->cell ? kCompletionVariable : kCompletionConstant}, {"detail", namedDetail(*n)}});
      }
    }
  }
  return items;
}

// Builds a flat outline by merging two lists, the label definitions and the given names. The merge
// relies on each list being in the order of the text.
Json Server::documentSymbol(const Json& params) {
  Document& doc = document(member(params, "textDocument"));
  const asmtext::Assembly& a = doc.assembly();
  // Keys of the labels that at least one Call names. They are gathered before the outline is built
  // because a Call may stand after or before its Label.
  std::set<std::string> called;
  for (const auto& m : a.labels) {
    if (m.definition) continue;
    const asmtext::Statement* s = doc.statementAt(m.span.line, m.span.column);
    if (s && s->op == Opcode::Call) called.insert(m.key);
  }
  std::vector<const asmtext::LabelMention*> defs;
  for (const auto& m : a.labels)
    if (m.definition) defs.push_back(&m);
  std::vector<const asmtext::NameMention*> given;
  for (const auto& m : a.nameMentions)
    if (m.definition) given.push_back(&m);
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(defs.size() + given.size());
  // The names of cells and constants, beside the labels in the order of the text.
  std::size_t g = 0;
  // One step of the merge: writes the names that stand before `at`. g keeps its place between
  // calls, so no name is written twice, and `continue` still moves it on past a name without a
  // value.
  const auto namesBefore = [&](const asmtext::Span& at) {
    for (; g < given.size() && (given[g]->span.line < at.line ||
                                (given[g]->span.line == at.line && given[g]->span.column < at.column));
         ++g) {
      const srcmap::NamedValue* n = namedValue(a, *given[g]);
      if (!n) continue;
      Json symbol = Json::object();
      symbol["name"] = n->name;
      symbol["detail"] = namedDetail(*n);
      symbol["kind"] = n->cell ? kSymbolVariable : kSymbolConstant;
      symbol["range"] = range(doc, given[g]->whole);
      symbol["selectionRange"] = range(doc, given[g]->span);
      out.push_back(std::move(symbol));
    }
  };
  for (std::size_t k = 0; k < defs.size(); ++k) {
    const asmtext::LabelMention& m = *defs[k];
    namesBefore(m.span);
    // A label's part of the text runs to the line before the next Label.
    const int last = k + 1 < defs.size() ? std::max(m.span.line, defs[k + 1]->span.line - 1) : doc.lineCount();
    const asmtext::Statement* s = doc.statementAt(m.span.line, m.span.column);
    const bool isCalled = called.count(m.key) != 0;
    Json whole = Json::object();
    // Starting at the statement's first word takes in the word Label, so the whole range encloses
    // the selection range, as the protocol requires.
    whole["start"] = position(doc, m.span.line, s ? s->words.column : m.span.column);
    // Columns count from 1, so size + 1 is the place just after the line's last character.
    whole["end"] = position(doc, last, static_cast<int>(doc.line(last).size()) + 1);
    Json symbol = Json::object();
    symbol["name"] = m.written;
    symbol["detail"] = isCalled ? msg::kCalledLabelDetail : msg::kLabelDetail;
    symbol["kind"] = isCalled ? kSymbolFunction : kSymbolKey;
    symbol["range"] = std::move(whole);
    symbol["selectionRange"] = range(doc, m.span);
    out.push_back(std::move(symbol));
  }
  // A place past the last line lets the remaining names out. In a text without labels, all the
  // names come from this call.
  namesBefore({doc.lineCount() + 1, 1, 0});
  return out;
}

Json Server::codeAction(const Json& params) {
  const Json& td = member(params, "textDocument");
  Document& doc = document(td);
  const std::string uri = td["uri"];
  const Json& r = member(params, "range");
  const int fromLine = member(member(r, "start"), "line").get<int>() + 1;
  const int toLine = member(member(r, "end"), "line").get<int>() + 1;
  Json out = Json::array();
  const asmtext::Assembly& a = doc.assembly();
  // Errors and warnings share one loop; the list's address later tells which severity to give.
  for (const auto* list : {&a.errors, &doc.warnings()}) {
    for (const auto& d : *list) {
      // Only the line on which a diagnostic starts is compared with the asked range; columns play
      // no part.
      if (d.suggestion.empty() || d.line < fromLine || d.line > toLine) continue;
      const asmtext::Span span{d.line, d.column, d.length};
      // Built by the same function as the published one, so the client can match the action to the
      // problem it shows.
      const Json diag = diagnostic(doc, d, list == &a.errors ? kSeverityError : kSeverityWarning);
      out.push_back({{"title", std::string(msg::kChangeTo) + d.suggestion + "`"},
                     {"kind", "quickfix"},
                     {"isPreferred", true},
                     {"diagnostics", Json::array({diag})},
                     {"edit", {{"changes", {{uri, Json::array({{{"range", range(doc, span)}, {"newText", d.suggestion}}})}}}}}});
    }
  }
  return out;
}

Json Server::inlayHint(const Json& params) {
  Document& doc = document(member(params, "textDocument"));
  const Json& r = member(params, "range");
  const int fromLine = member(member(r, "start"), "line").get<int>() + 1;
  const int toLine = member(member(r, "end"), "line").get<int>() + 1;
  Json out = Json::array();
  // lower_bound needs the depths sorted by line. It finds the first entry at or after fromLine,
  // and the loop stops after toLine, which is itself included.
  const auto& depths = doc.stack().depths;
  auto it = std::lower_bound(depths.begin(), depths.end(), fromLine,
                             [](const asmtext::StackDepth& d, int line) { return d.line < line; });
  for (; it != depths.end() && it->line <= toLine; ++it)
    out.push_back({{"position", position(doc, it->line, it->column)},
                   {"label", std::string(msg::kDepth) + std::to_string(it->depth)},
                   {"kind", kHintType},
                   {"paddingRight", true}});
  return out;
}

}  // namespace quorin::lsp
