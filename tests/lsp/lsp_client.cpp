/*
 * Runs pngen as a child process and exchanges Content-Length framed JSON with it over two pipes.
 * Outgoing messages go through send to raw; incoming bytes gather in buf_, from which next cuts
 * one message at a time. request and diagnostics park the messages they were not waiting for in
 * notes, so a report that arrives ahead of a reply is still found later. finish or the destructor
 * reaps the child.
 */
#include "lsp/lsp_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace pngen::test {

LspServer::LspServer(const std::vector<std::string>& args) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
  // Writing to a server that has exited then fails with an error, which ends raw, instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    // If the child kept the write end of its own input, it would not see end of input when the
    // parent closes in_.
    close(to_child[0]), close(to_child[1]), close(from_child[0]), close(from_child[1]);
    // The program's own name leads pngen to pngen-lsp beside it.
    std::vector<std::string> all{PNGEN_BINARY, "--lsp"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(PNGEN_BINARY, argv.data());
    // Reached when execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

LspServer::~LspServer() {
  if (pid_ > 0) {
    if (in_ >= 0) close(in_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

void LspServer::raw(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(in_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void LspServer::send(const json& message) {
  const std::string body = message.dump();
  raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void LspServer::notify(const std::string& method, const json& params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json LspServer::request(const std::string& method, const json& params) {
  const int id = ++id_;
  send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  for (;;) {
    json m = next();
    if (m.is_null()) return m;
    // A request from the server may carry the same number as id, but it has a method, which a
    // reply lacks.
    if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
    notes.push_back(std::move(m));
  }
}

json LspServer::next() {
  for (;;) {
    const std::size_t end = buf_.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::size_t at = buf_.find("Content-Length: ");
      const std::size_t length = std::stoul(buf_.substr(at + 16, end - at - 16));
      // The body may still be partly in the pipe; bytes past it stay in buf_ for the next call.
      if (buf_.size() >= end + 4 + length) {
        json m = json::parse(buf_.substr(end + 4, length));
        buf_.erase(0, end + 4 + length);
        return m;
      }
    }
    pollfd p{out_, POLLIN, 0};
    // The 30 s limit applies to each wait for bytes, not to the whole message.
    if (poll(&p, 1, 30000) <= 0) return nullptr;
    char chunk[65536];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return nullptr;
    buf_.append(chunk, static_cast<std::size_t>(n));
  }
}

json LspServer::diagnostics() {
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (notes[i].value("method", "") == "textDocument/publishDiagnostics") {
      json p = notes[i]["params"];
      notes.erase(notes.begin() + static_cast<long>(i));
      return p;
    }
  for (;;) {
    json m = next();
    if (m.is_null()) return m;
    if (m.value("method", "") == "textDocument/publishDiagnostics") return m["params"];
    notes.push_back(std::move(m));
  }
}

int LspServer::finish() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = 0;
  // 300 polls 100 ms apart give about 30 s; after that pid_ stays set, so the destructor kills the
  // child.
  for (int waited = 0; waited < 300; ++waited) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(100000);
  }
  return -1;
}

json LspServer::initialize(const json& init) {
  json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  // A member of init replaces the default of the same name whole, without merging.
  for (const auto& [k, v] : init.items()) params[k] = v;
  json r = request("initialize", params);
  notify("initialized", json::object());
  return r;
}

json text_document(const std::string& uri, const std::string& text, int version) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "pngen"}, {"version", version}, {"text", text}}}};
}

std::string range_text(const json& r) {
  auto pos = [](const json& p) {
    return std::to_string(p["line"].get<long>()) + ":" + std::to_string(p["character"].get<long>());
  };
  return pos(r["start"]) + "-" + pos(r["end"]);
}

}  // namespace pngen::test
