// A client of `pngen --lsp` for the tests: the server started as a child
// process, spoken to over pipes with the protocol's framing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pngen::test {

using json = nlohmann::json;

class LspServer {
 public:
  explicit LspServer(const std::vector<std::string>& args = {});
  ~LspServer();
  LspServer(const LspServer&) = delete;
  LspServer& operator=(const LspServer&) = delete;

  /// Writes bytes to the server's input as they are.
  void raw(const std::string& bytes);
  void send(const json& message);
  void notify(const std::string& method, const json& params);
  /// Sends a request and waits for its reply; the messages that come before
  /// it are kept in `notes`.
  json request(const std::string& method, const json& params);
  /// The next message from the server (null after 30 s or at the end of its output).
  json next();
  /// The parameters of the next publishDiagnostics, from `notes` first.
  json diagnostics();
  /// Ends the server's input and waits for it. @return : its exit status, -1 when killed.
  int finish();

  /// initialize and initialized, with `init` as the parameters' extra members.
  json initialize(const json& init = json::object());

  std::vector<json> notes;

 private:
  int in_ = -1, out_ = -1, pid_ = -1;
  int id_ = 0;
  std::string buf_;
};

/// A deck as the editor opens it: didOpen's textDocument.
json text_document(const std::string& uri, const std::string& text, int version = 1);
/// A range as "line:char-line:char", 0-based, for comparisons.
std::string range_text(const json& range);

}  // namespace pngen::test
