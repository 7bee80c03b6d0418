// The editor service's requests and notifications, each answered or acted
// on as the protocol asks.
#include "lsp/server.h"

#include <fnmatch.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "lsp/actions.h"
#include "lsp/diagnostics.h"
#include "lsp/features.h"
#include "lsp/transport.h"
#include "pnmodel/html/html.h"

namespace pngen::lsp {

namespace {

using Clock = std::chrono::steady_clock;

// The protocol's error codes.
constexpr int kParseError = -32700, kInvalidRequest = -32600, kMethodNotFound = -32601, kInvalidParams = -32602,
              kInternalError = -32603, kServerNotInitialized = -32002, kRequestFailed = -32803;

/// A request the server cannot answer as asked: the error reply's code and message.
struct Refusal {
  // Thrown by handlers and their helpers, and caught in Server::handle, which sends it for a
  // request and drops it for a notification.
  int code;
  std::string message;
};

/// What the editor's settings ("pngen" in the workspace configuration) choose.
struct Settings {
  std::vector<std::string> switches;                                    ///< for every deck
  std::vector<std::pair<std::string, std::vector<std::string>>> decks;  ///< name pattern, switches
  std::string variant;                                                  ///< "short", "long" or empty
  bool lint = true;
  bool inlay_hints = false;
  int debounce_ms = 30;
  std::size_t max_findings = 100;    ///< of each model check
  std::size_t outline_limit = 2000;  ///< cards listed in one section of the outline
  std::int32_t token_lines = 20000;  ///< lines the whole document's tokens cover

  // Changes only what the JSON names with the right type; other settings keep their value, so this
  // can be called for the start options and again for each change of configuration.
  void read(const json& j) {
    if (!j.is_object()) return;
    // Takes the settings either wrapped in a "pngen" object or bare, as clients send both forms.
    const json& p = j.contains("pngen") && j["pngen"].is_object() ? j["pngen"] : j;
    auto strings = [](const json& a) {
      // Entries that are not strings are passed over, and a value that is no list gives an empty
      // one, which clears the switches it is assigned to.
      std::vector<std::string> v;
      if (a.is_array())
        for (const json& s : a)
          if (s.is_string()) v.push_back(s.get<std::string>());
      return v;
    };
    if (p.contains("switches")) switches = strings(p["switches"]);
    if (p.contains("deckSwitches") && p["deckSwitches"].is_object()) {
      // The patterns are replaced as a whole, so one that was removed from the settings no longer
      // applies.
      decks.clear();
      for (const auto& [pattern, sw] : p["deckSwitches"].items()) decks.emplace_back(pattern, strings(sw));
    }
    if (p.contains("variant") && p["variant"].is_string()) variant = p["variant"].get<std::string>();
    if (p.contains("lint") && p["lint"].is_boolean()) lint = p["lint"].get<bool>();
    if (p.contains("inlayHints") && p["inlayHints"].is_boolean()) inlay_hints = p["inlayHints"].get<bool>();
    // Kept within 0 and 5000 ms, so a negative or huge number can neither upset the wait in
    // Server::run nor put off the diagnostics for long.
    if (p.contains("debounceMs") && p["debounceMs"].is_number_integer())
      debounce_ms = std::clamp(p["debounceMs"].get<int>(), 0, 5000);
    if (p.contains("maxFindings") && p["maxFindings"].is_number_unsigned())
      max_findings = p["maxFindings"].get<std::size_t>();
  }

  /// The switches of one deck: the server's, the settings', the deck's own, then the variant.
  std::vector<std::string> for_deck(const std::vector<std::string>& base, const std::string& path) const {
    std::vector<std::string> s = base;
    s.insert(s.end(), switches.begin(), switches.end());
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // Each pattern is tried on the bare name and on the full path, and each one that fits adds its
    // switches. They come in the sorted order of the JSON object's keys, not in the order the user
    // wrote them.
    for (const auto& [pattern, sw] : decks)
      if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0 || fnmatch(pattern.c_str(), path.c_str(), 0) == 0)
        s.insert(s.end(), sw.begin(), sw.end());
    // Appended last, after the switches of every other source; an empty or unknown variant adds
    // nothing.
    if (variant == "long") s.push_back("/l");
    if (variant == "short") s.push_back("/s");
    return s;
  }
};

/// An open deck and what its last conversion found.
struct Open {
  explicit Open(Document d) : doc(std::move(d)) {}
  Document doc;
  // Starts true, so the first request for the deck converts it and `view` is set before a handler
  // uses it.
  bool dirty = true;            ///< changed since the last conversion
  Clock::time_point changed{};  ///< the last change
  std::int64_t converted = -1;  ///< the version converted
  Conversion conv;
  // Null until the first conversion; handlers reach it through Server::deck, which converts a
  // changed deck first.
  std::unique_ptr<DeckView> view;
  std::vector<DeckDiagnostic> diagnostics;
  /// The explaining run of one line, kept for the hovers over it.
  std::int32_t explained_line = 0;
  // Together with explained_line this is the key of the one kept run; -1 marks it as empty.
  std::int64_t explained_version = -1;
  Conversion explained;
};

// One thread does it all: run waits for a message or for a deck to come due, handle checks the
// message and calls a handler through dispatch, and handlers fetch their deck with deck(), which
// converts it if its text or the settings changed. Converting also publishes, so diagnostics reach
// the client without being asked for.
class Server {
 public:
  explicit Server(const ServerSetup& s) : setup_(s), io_(s.in_fd, s.out_fd) {
    std::string v;
    // Set to anything but empty or "0", the variable turns the timing lines on.
    times_ = setup_.sys.getenv("PNGEN_LSP_TIMES", v) && !v.empty() && v != "0";
  }
  int run();

 private:
  void handle(std::string_view body);
  json dispatch(const std::string& method, json& params);
  void notify(const std::string& method, json params);
  void reply(const json& id, json result);
  void fail(const json& id, int code, const std::string& message);

  /// A request's or notification's handler: its result (null for a notification).
  using Handler = json (Server::*)(json& params);
  // Ties a method's name in the protocol to its handler; a new method needs a row in kMethods and,
  // where the client must know of it, an entry in the capabilities that initialize returns.
  struct Method {
    std::string_view name;
    Handler handler;
  };
  /// The methods the server answers or acts on.
  static const Method kMethods[];

  json initialize(json& params);
  json initialized(json&) { return nullptr; }
  json shutdown(json&);
  json exit(json&);
  json ignore(json&) { return nullptr; }
  json open(json& params);
  json change(json& params);
  json close(json& params);
  json configure(json& params);
  json hover(json& params);
  json outline(json& params);
  json tokens(json& params);
  json tokens_in_range(json& params);
  json hints(json& params);
  json go_to(json& params);
  json uses(json& params);
  json actions(json& params);
  json command(json& params);

  Open& deck(const json& params);
  Open* find(const std::string& uri);
  /// Converts a deck whose text changed, and publishes its diagnostics.
  void convert(Open& o);
  void publish(Open& o);
  /// Converts the decks whose last change is older than the debounce time.
  void convert_due();
  std::size_t offset_of(Open& o, const json& params);
  /// The lines of the deck a request's range covers (to the last line when it ends past the run's).
  std::pair<std::int32_t, std::int32_t> lines_of(Open& o, const json& params);
  /// The byte offsets in a deck's text of a range's start and end.
  std::pair<std::size_t, std::size_t> offsets_of(const Open& o, const json& range) const;
  ConversionRequest request(const Open& o) const;
  const Conversion* explain(Open& o, std::int32_t line);
  json preview(const json& params);

  // Kept by reference, so the setup must outlive the server; serve builds the server as a local
  // and meets this.
  const ServerSetup& setup_;
  Transport io_;
  Settings settings_;
  // utf8_ is settled by initialize and then used for each position read or sent, so both sides
  // count characters alike.
  bool initialized_ = false, shut_down_ = false, exit_ = false, utf8_ = false;
  bool times_ = false;  ///< PNGEN_LSP_TIMES: each conversion's times on standard error
  // Each deck is held by pointer, so its address stays the same while other decks are opened and
  // closed.
  std::map<std::string, std::unique_ptr<Open>> docs_;
};

// Checks only that both numbers are there. Negative or too large ones pass, since Document::offset
// brings them within the text.
Position position_of(const json& p) {
  if (!p.is_object() || !p.contains("line") || !p.contains("character") || !p["line"].is_number_integer() ||
      !p["character"].is_number_integer())
    throw Refusal{kInvalidParams, "a position needs a line and a character"};
  return {p["line"].get<std::int64_t>(), p["character"].get<std::int64_t>()};
}

// Returns a reference into `j`, so the JSON must outlive it. A missing member ends the request
// with invalid params rather than being read as null.
const json& member(const json& j, const char* name) {
  if (!j.is_object() || !j.contains(name)) throw Refusal{kInvalidParams, std::string("missing ") + name};
  return j[name];
}

std::string string_member(const json& j, const char* name) {
  const json& v = member(j, name);
  if (!v.is_string()) throw Refusal{kInvalidParams, std::string(name) + " must be a string"};
  return v.get<std::string>();
}

int Server::run() {
  std::string_view body;
  while (!exit_) {
    // -1 stands for no deck to convert, so the read waits until a message comes.
    int timeout = -1;
    const auto now = Clock::now();
    for (auto& [uri, o] : docs_)
      if (o->dirty) {
        // The nearest due time sets the wait: with a debounce of 30 ms and a change 12 ms ago, 18
        // ms are left.
        const auto due = o->changed + std::chrono::milliseconds(settings_.debounce_ms);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
        // An overdue deck gives a negative rest; it is raised to 0 because a negative timeout
        // means that no deck waits.
        const int ms = static_cast<int>(std::max<long long>(0, left));
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
      }
    switch (io_.read(body, timeout)) {
      // The exit status tells the client how the session ended: 0 only if shutdown came before the
      // input closed.
      case Transport::Got::end: return shut_down_ ? 0 : 1;
      // Conversions wait for a pause in the messages, so a burst of typing is converted once and
      // not at each key.
      case Transport::Got::quiet: convert_due(); break;
      // The message's id is unknown, so the error goes out with a null id and the loop goes on
      // with the next message.
      case Transport::Got::malformed: fail(nullptr, kParseError, "a message without a Content-Length header"); break;
      case Transport::Got::message: handle(body); break;
    }
  }
  return shut_down_ ? 0 : 1;
}

void Server::handle(std::string_view body) {
  // The last argument turns exceptions off; bad JSON comes back as a discarded value and is
  // answered as a parse error.
  json msg = json::parse(body.begin(), body.end(), nullptr, false);
  if (msg.is_discarded()) return fail(nullptr, kParseError, "the message is not JSON");
  if (!msg.is_object()) return fail(nullptr, kInvalidRequest, "a message is a JSON object");
  // A message with an id is a request and gets one answer; one without is a notification, for
  // which even an error is not sent.
  const bool request = msg.contains("id");
  // Copied, since it is still needed for the answer after the handler is done.
  const json id = request ? msg["id"] : json();
  if (request && !id.is_number_integer() && !id.is_string())
    return fail(nullptr, kInvalidRequest, "a request's id is a number or a string");
  if (!msg.contains("method")) {
    if (request && (msg.contains("result") || msg.contains("error"))) return;  // the reply to one of ours
    return fail(id, kInvalidRequest, "a request needs a method");
  }
  if (!msg["method"].is_string()) return fail(id, kInvalidRequest, "the method is a string");
  const std::string method = msg["method"].get<std::string>();
  // The parameters are taken out of the message, a deck's text and all, not copied.
  json params = msg.contains("params") ? std::move(msg["params"]) : json::object();
  // Before initialize the position encoding and the settings are not known, so requests are
  // refused and notifications dropped; exit is let through so that the client can still end the
  // server.
  if (!initialized_ && method != "initialize" && method != "exit") {
    if (request) fail(id, kServerNotInitialized, "initialize first");
    return;
  }
  // After shutdown only exit is acted on.
  if (shut_down_ && method != "exit") {
    if (request) fail(id, kInvalidRequest, "the server has been shut down");
    return;
  }
  try {
    // The answer is sent after the handler returns, so diagnostics published by a conversion on
    // the way go out before it.
    json result = dispatch(method, params);
    if (request) reply(id, std::move(result));
  } catch (const Refusal& r) {
    if (request) fail(id, r.code, r.message);
  } catch (const std::exception& e) {
    if (request) fail(id, kInternalError, e.what());
  }
}

// Names mapped to `ignore` are accepted without effect; left out, they would end in the
// unknown-method refusal of dispatch or, with "$/", in its null.
const Server::Method Server::kMethods[] = {
    {"initialize", &Server::initialize},
    {"initialized", &Server::initialized},
    {"shutdown", &Server::shutdown},
    {"exit", &Server::exit},
    {"textDocument/didOpen", &Server::open},
    {"textDocument/didChange", &Server::change},
    {"textDocument/didClose", &Server::close},
    {"textDocument/didSave", &Server::ignore},
    {"$/cancelRequest", &Server::ignore},
    {"$/setTrace", &Server::ignore},
    {"workspace/didChangeWatchedFiles", &Server::ignore},
    {"workspace/didChangeConfiguration", &Server::configure},
    {"textDocument/hover", &Server::hover},
    {"textDocument/documentSymbol", &Server::outline},
    {"textDocument/semanticTokens/full", &Server::tokens},
    {"textDocument/semanticTokens/range", &Server::tokens_in_range},
    {"textDocument/inlayHint", &Server::hints},
    {"textDocument/definition", &Server::go_to},
    {"textDocument/references", &Server::uses},
    {"textDocument/codeAction", &Server::actions},
    {"workspace/executeCommand", &Server::command},
};

json Server::dispatch(const std::string& method, json& params) {
  // A linear search is enough for a table this short, and the order of the rows does not matter.
  for (const Method& m : kMethods)
    if (m.name == method) return (this->*m.handler)(params);
  if (method.rfind("$/", 0) == 0) return nullptr;  // notifications a server may leave alone
  // handle turns this into an error reply for a request; an unknown notification passes without a
  // trace.
  throw Refusal{kMethodNotFound, "unknown method " + method};
}

json Server::shutdown(json&) {
  // Only sets the flag, which makes handle refuse later requests and run return 0; the process
  // goes on until exit or the end of input.
  shut_down_ = true;
  return nullptr;
}

json Server::exit(json&) {
  // run looks at this flag before the next read, so the loop ends once this message has been dealt
  // with.
  exit_ = true;
  return nullptr;
}

json Server::close(json& params) {
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  // Also frees the deck's conversion and view. A URI that is not open is no error, and the empty
  // list is sent just the same.
  docs_.erase(uri);
  // An empty list takes the deck's marks out of the editor; without it they would stay after the
  // deck is closed.
  notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  return nullptr;
}

json Server::configure(json& params) {
  settings_.read(params.value("settings", json::object()));
  // Switches, limits and lint all bear on the result, so every deck is converted again, even
  // though its text and version are the same. The fresh time lets the debounce run first.
  for (auto& [uri, o] : docs_) o->dirty = true, o->changed = Clock::now();
  return nullptr;
}

json Server::hover(json& params) {
  Open& o = deck(params);
  const std::size_t at = offset_of(o, params);
  const std::int32_t line = o.view->line_at(at);
  return hover_at(*o.view, o.conv, line ? explain(o, line) : nullptr, at);
}

json Server::outline(json& params) { return document_symbols(*deck(params).view, settings_.outline_limit); }

// Covers only the first token_lines lines, to bound the answer for a very large deck; a client
// gets the lines beyond by asking for a range.
json Server::tokens(json& params) { return semantic_tokens(*deck(params).view, 1, settings_.token_lines); }

json Server::tokens_in_range(json& params) {
  Open& o = deck(params);
  const auto [from, to] = lines_of(o, params);
  return semantic_tokens(*o.view, from, to);
}

json Server::hints(json& params) {
  Open& o = deck(params);
  // The capability is announced whatever the setting, so hints can be switched on later by a
  // change of configuration; until then the answer is an empty list.
  if (!settings_.inlay_hints) return json::array();
  const auto [from, to] = lines_of(o, params);
  return inlay_hints(*o.view, from, to);
}

json Server::go_to(json& params) {
  Open& o = deck(params);
  return definition(*o.view, offset_of(o, params));
}

json Server::uses(json& params) {
  Open& o = deck(params);
  // The node's own card is listed unless the client asks to leave it out.
  bool declaration = true;
  if (params.contains("context") && params["context"].is_object())
    declaration = params["context"].value("includeDeclaration", true);
  return references(*o.view, offset_of(o, params), declaration);
}

json Server::actions(json& params) {
  Open& o = deck(params);
  // The actions are picked from the diagnostics of the last conversion, which deck() has just
  // brought up to date, so the offsets and the diagnostics belong to the same text.
  const auto [a, b] = offsets_of(o, member(params, "range"));
  return code_actions(*o.view, o.diagnostics, a, b);
}

json Server::command(json& params) {
  const std::string command = string_member(params, "command");
  if (command != "pngen.preview") throw Refusal{kInvalidParams, "unknown command " + command};
  return preview(params);
}

json Server::initialize(json& params) {
  initialized_ = true;
  const json caps = params.value("capabilities", json::object());
  // UTF-8 is chosen whenever the client offers it, wherever it stands in the list: a position is
  // then a plain byte count and Document need not walk the line. Otherwise the protocol's default,
  // UTF-16, holds.
  if (caps.contains("general") && caps["general"].is_object() && caps["general"].contains("positionEncodings")) {
    for (const json& e : caps["general"]["positionEncodings"])
      if (e == "utf-8") utf8_ = true;
  }
  if (params.contains("initializationOptions")) settings_.read(params["initializationOptions"]);
  // "declaration" is the only modifier and so has bit 0, the value 1 that semantic_tokens sets on
  // a node card's own number.
  json tokens = {{"legend", {{"tokenTypes", token_legend()}, {"tokenModifiers", {"declaration"}}}},
                 {"full", true},
                 {"range", true}};
  // Change kind 2 asks for incremental edits, which change applies one by one, and the encoding
  // named here is the one that offset_of and the views use.
  return {{"capabilities",
           {{"positionEncoding", utf8_ ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", false}}},
            {"hoverProvider", true},
            {"documentSymbolProvider", true},
            {"semanticTokensProvider", tokens},
            {"inlayHintProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"executeCommandProvider", {{"commands", {"pngen.preview"}}}}}},
          {"serverInfo", {{"name", "pngen"}, {"version", PNGEN_VERSION}}}};
}

json Server::open(json& params) {
  // A missing member becomes null here, since `params` is not const, and the next check refuses
  // it.
  json& td = params["textDocument"];
  if (!td.is_object()) throw Refusal{kInvalidParams, "missing textDocument"};
  const std::string uri = string_member(td, "uri");
  std::int64_t version =
      td.contains("version") && td["version"].is_number_integer() ? td["version"].get<std::int64_t>() : 0;
  if (!td.contains("text") || !td["text"].is_string()) throw Refusal{kInvalidParams, "text must be a string"};
  // The text is moved out of the message, so a large deck is not copied; `td` must not be read for
  // its text after this.
  auto o = std::make_unique<Open>(Document(uri, std::move(td["text"].get_ref<std::string&>()), version));
  // An hour is far more than the 5000 ms that the debounce can reach, so the wait in run comes out
  // as 0.
  o->changed = Clock::now() - std::chrono::hours(1);  // converted once no other message waits
  // Opening a URI a second time replaces the deck and drops its old conversion.
  docs_[uri] = std::move(o);
  return nullptr;
}

json Server::change(json& params) {
  const json& td = member(params, "textDocument");
  Open* o = find(string_member(td, "uri"));
  if (!o) throw Refusal{kInvalidParams, "the document is not open"};
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) throw Refusal{kInvalidParams, "contentChanges is a list"};
  // The order counts: each range refers to the text as the edits before it left it, so its offsets
  // are worked out only when its turn comes.
  for (const json& c : changes) {
    const std::string text = string_member(c, "text");
    if (c.contains("range")) {
      const auto [a, b] = offsets_of(*o, c["range"]);
      o->doc.replace(a, b, text);
    } else {
      // A change without a range carries the whole new text.
      o->doc.assign(text);
    }
  }
  if (td.contains("version") && td["version"].is_number_integer())
    o->doc.set_version(td["version"].get<std::int64_t>());
  o->dirty = true;
  // Each change starts the debounce time anew, so the conversion waits until the typing pauses.
  o->changed = Clock::now();
  return nullptr;
}

// The pointer belongs to docs_ and is good until the deck is closed or opened again.
Open* Server::find(const std::string& uri) {
  const auto it = docs_.find(uri);
  return it == docs_.end() ? nullptr : it->second.get();
}

Open& Server::deck(const json& params) {
  Open* o = find(string_member(member(params, "textDocument"), "uri"));
  if (!o) throw Refusal{kInvalidParams, "the document is not open"};
  // A request does not wait for the debounce: the deck is converted at once, so the answer fits
  // the text the client has now.
  if (o->dirty) convert(*o);
  return *o;
}

std::size_t Server::offset_of(Open& o, const json& params) {
  return o.doc.offset(position_of(member(params, "position")), utf8_);
}

std::pair<std::size_t, std::size_t> Server::offsets_of(const Open& o, const json& range) const {
  return {o.doc.offset(position_of(member(range, "start")), utf8_),
          o.doc.offset(position_of(member(range, "end")), utf8_)};
}

std::pair<std::int32_t, std::int32_t> Server::lines_of(Open& o, const json& params) {
  const auto [a, b] = offsets_of(o, member(params, "range"));
  const std::int32_t from = std::max(o.view->line_at(a), 1), to = o.view->line_at(b);
  return {from, to ? to : o.view->last_line()};
}

ConversionRequest Server::request(const Open& o) const {
  ConversionRequest req;
  req.path = o.doc.path();
  // A pointer, not a copy: the request must be used up before the deck's text changes or the deck
  // is closed.
  req.text = &o.doc.text();
  req.switches = settings_.for_deck(setup_.switches, req.path);
  return req;
}

void Server::convert_due() {
  const auto now = Clock::now();
  for (auto& [uri, o] : docs_)
    if (o->dirty && now - o->changed >= std::chrono::milliseconds(settings_.debounce_ms)) convert(*o);
}

void Server::convert(Open& o) {
  const auto t0 = Clock::now();
  const ConversionRequest req = request(o);
  // The last conversion makes room for this one: two are never held at once,
  // and its memory is taken again without being handed back and forth.
  o.view.reset();
  o.diagnostics.clear();
  o.explained = Conversion{};
  // Fills o.conv in place; `dirty` is cleared only after this returns, so a conversion that throws
  // is tried again at the next request.
  convert_deck(setup_.convert, setup_.sys, req, o.conv);
  const auto t1 = Clock::now();
  o.converted = o.doc.version();
  o.dirty = false;
  // Built before the diagnostics, which need the view to place their findings in the text.
  o.view = std::make_unique<DeckView>(o.doc, o.conv.trace, utf8_);
  o.diagnostics = run_diagnostics(o.conv, *o.view, settings_.max_findings);
  const auto t2 = Clock::now();
  // The model checks can be switched off; the run's own diagnostics are kept in either case.
  if (settings_.lint) {
    std::vector<DeckDiagnostic> model = model_diagnostics(o.conv, *o.view, settings_.max_findings);
    o.diagnostics.insert(o.diagnostics.end(), model.begin(), model.end());
  }
  const auto t3 = Clock::now();
  // A change of settings converts the same version again. Without this reset explain would find
  // its key unchanged and return the emptied run as the account of the line.
  o.explained_version = -1;
  publish(o);
  if (times_) {
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    char line[256];
    std::snprintf(line, sizeof line,
                  "pngen-lsp: version %lld: conversion %.1f ms, diagnostics %.1f ms, lint %.1f ms, publish %.1f ms\n",
                  static_cast<long long>(o.converted), ms(t1 - t0), ms(t2 - t1), ms(t3 - t2), ms(Clock::now() - t3));
    std::fputs(line, stderr);
  }
}

void Server::publish(Open& o) {
  json list = json::array();
  // A deck without findings sends an empty list, which replaces the marks of the conversion before
  // it.
  for (const DeckDiagnostic& d : o.diagnostics) list.push_back(diagnostic_json(*o.view, d));
  notify("textDocument/publishDiagnostics",
         {{"uri", o.doc.uri()}, {"version", o.doc.version()}, {"diagnostics", std::move(list)}});
}

const Conversion* Server::explain(Open& o, std::int32_t line) {
  // One run is kept, for one line of one version: moving within a line costs nothing, while
  // another line needs a new run.
  if (o.explained_version == o.converted && o.explained_line == line) return &o.explained;
  ConversionRequest req = request(o);
  req.explain_line = line;
  // Only the messages of this run are read; coordinates come from the main conversion, so its
  // model would be kept for nothing.
  req.keep_model = false;
  o.explained = convert_deck(setup_.convert, setup_.sys, req);
  o.explained_line = line;
  o.explained_version = o.converted;
  return &o.explained;
}

json Server::preview(const json& params) {
  if (!setup_.write_pages) throw Refusal{kRequestFailed, "this server writes no files"};
  const json args = params.value("arguments", json::array());
  if (!args.is_array() || args.empty()) throw Refusal{kInvalidParams, "pngen.preview takes the deck's URI"};
  const json& a = args[0];
  // The argument may be the URI itself or an object with a "uri" member.
  const std::string uri = a.is_string() ? a.get<std::string>() : string_member(a, "uri");
  Open* o = find(uri);
  if (!o) throw Refusal{kInvalidParams, "the document is not open"};
  // Converts what the editor holds, so the page shows unsaved changes too.
  if (o->dirty) convert(*o);
  if (!o->conv.has_model) throw Refusal{kRequestFailed, "the deck does not convert: mend its errors first"};
  const std::string path = o->doc.path();
  // For a URI that is no local file, path() is the URI itself, which does not start with a slash.
  if (path.empty() || path[0] != '/') throw Refusal{kRequestFailed, "the deck is not a file, so its page has no place"};
  const std::size_t slash = path.rfind('/');
  // Cut at the first dot of the name, not the last: /d/beam.v2.inp gives /d/beam.html. The search
  // starts after the slash, so dots in directory names do not count.
  const std::size_t dot = path.find('.', slash + 1);
  const std::string page = (dot == std::string::npos ? path : path.substr(0, dot)) + ".html";
  std::ostringstream html, err;
  pnmodel::HtmlOptions opt;
  opt.lint = true;
  const std::string name = path.substr(slash + 1);
  // The page is made in memory first, so a model that cannot be shown leaves no file behind and
  // does not touch an earlier page.
  if (pnmodel::html(o->conv.model, name, opt, html, err) != 0)
    throw Refusal{kRequestFailed, "the model's page could not be made: " + err.str()};
  // Written beside the page and then renamed, so a browser finds the old page or the whole new
  // one, not a half-written file. The same directory keeps the rename within one file system.
  const std::string tmp = page + ".part";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << html.str();
    // Closed before the check because buffered bytes may fail only when they are flushed, as on a
    // full disk.
    f.close();
    if (!f) {
      std::remove(tmp.c_str());
      throw Refusal{kRequestFailed, "cannot write " + page};
    }
  }
  if (std::rename(tmp.c_str(), page.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw Refusal{kRequestFailed, "cannot write " + page};
  }
  return {{"path", page}, {"uri", path_to_uri(page)}};
}

void Server::notify(const std::string& method, json params) {
  // Deck text may hold bytes that are not UTF-8; they are replaced in the output, where dump would
  // otherwise throw. reply and fail do the same.
  io_.write(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

void Server::reply(const json& id, json result) {
  io_.write(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false,
                                                                                     json::error_handler_t::replace));
}

void Server::fail(const json& id, int code, const std::string& message) {
  io_.write(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

int serve(const ServerSetup& setup) {
  // The result of run is meant as the exit status: 0 after an orderly shutdown, otherwise 1.
  Server server(setup);
  return server.run();
}

}  // namespace pngen::lsp
