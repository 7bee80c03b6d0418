#include "lsp/conversion.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace pngen::lsp {

namespace {

/// The deck: the editor's buffer, read in place.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(const std::string& text) : text_(text) {}
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    const std::size_t k = std::min(n, text_.size() - std::min(pos_, text_.size()));
    std::memcpy(buf, text_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  bool seek(std::uint64_t pos) override {
    if (pos > text_.size()) return false;
    pos_ = static_cast<std::size_t>(pos);
    return true;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

/// The model file, kept in memory; on commit it becomes the conversion's.
class MemorySink : public ModelSink {
 public:
  MemorySink(Conversion& c, bool keep) : c_(c), keep_(keep) {}
  bool write(const std::uint8_t* data, std::size_t n) override {
    if (keep_) bytes_.replace(pos_, std::min(n, bytes_.size() - pos_), reinterpret_cast<const char*>(data), n);
    pos_ += n;
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  bool commit() override {
    c_.model = std::move(bytes_);
    c_.has_model = true;
    return true;
  }

 private:
  Conversion& c_;
  bool keep_;
  std::string bytes_;
  std::size_t pos_ = 0;
};

class MemoryScratch : public ScratchFile {
 public:
  bool write(const std::uint8_t* data, std::size_t n) override {
    bytes_.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    const std::size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

/// The console and standard error, taken line by line with the input line
/// the run stood at.
class CaptureConsole : public Console {
 public:
  explicit CaptureConsole(Conversion& c) : c_(c) {}
  void write(std::string_view text) override { take(text, false, out_); }
  void hint(std::string_view text) override { take(text, true, err_); }
  void color(int, int) override {}
  bool read_line(std::string&) override { return false; }
  /// Ends the lines that have no line end yet.
  void finish() {
    if (!out_.empty()) add(out_, false);
    if (!err_.empty()) add(err_, true);
  }
  const Run* run = nullptr;

 private:
  void take(std::string_view text, bool err, std::string& partial) {
    for (char ch : text) {
      if (ch == '\n' || ch == '\r') {
        add(partial, err);
      } else if (ch != '\a') {
        partial += ch;
      }
    }
  }
  void add(std::string& line, bool err) {
    // Lines of blanks only (the running count's clearing) say nothing.
    if (line.find_first_not_of(' ') != std::string::npos) c_.messages.push_back({err, line, run ? run->inpln : 0});
    line.clear();
  }
  Conversion& c_;
  std::string out_, err_;
};

/// The run's findings, each with the card it was told on.
class FindingSink : public DiagnosticSink {
 public:
  explicit FindingSink(Conversion& c) : c_(c) {}
  void finding(const Finding& f) override {
    RunFinding r{f};
    if (run) r.layout = run->place.layout, r.group = run->place.group, r.group_line = run->place.group_line;
    c_.findings.push_back(std::move(r));
  }
  const Run* run = nullptr;

 private:
  Conversion& c_;
};

class MemoryMachine : public System {
 public:
  MemoryMachine(System& real, Conversion& c, const ConversionRequest& req)
      : real_(real), c_(c), req_(req), console_(c), sink_(c) {}
  Console& console() override { return console_; }
  DiagnosticSink* diagnostics() override { return &sink_; }
  Allocator& allocator() override { return real_.allocator(); }
  std::unique_ptr<ByteSource> open_input(const std::string& name, std::string* why, const std::string&) override {
    if (name != req_.path || !req_.text) {
      if (why) why->clear();
      return nullptr;
    }
    return std::make_unique<BufferSource>(*req_.text);
  }
  bool same_file(const std::string& a, const std::string& b) override { return a == b; }
  std::unique_ptr<ModelSink> open_output(const std::string&, std::string*) override {
    return std::make_unique<MemorySink>(c_, req_.keep_model);
  }
  std::unique_ptr<ScratchFile> open_scratch(const std::string&) override { return std::make_unique<MemoryScratch>(); }
  std::int32_t now() override { return real_.now(); }
  bool getenv(const char* name, std::string& value) override { return real_.getenv(name, value); }
  void exec(const std::string&, const std::vector<std::string>&) override {}

  CaptureConsole& capture() { return console_; }
  FindingSink& sink() { return sink_; }

 private:
  System& real_;
  Conversion& c_;
  const ConversionRequest& req_;
  CaptureConsole console_;
  FindingSink sink_;
};

/// Whether a switch would start the next stage: an editor's run never does.
bool is_chain_switch(const std::string& s) {
  return s.size() >= 2 && (s[0] == '/' || s[0] == '-') && (s[1] == 'c' || s[1] == 'C');
}

}  // namespace

Conversion convert_deck(const Converter& convert, System& sys, const ConversionRequest& req) {
  Conversion c;
  MemoryMachine machine(sys, c, req);
  std::vector<std::string> args{"pngen"};
  for (const std::string& s : req.switches)
    if (!is_chain_switch(s)) args.push_back(s);
  if (req.explain_line > 0) args.push_back("--explain=" + std::to_string(req.explain_line));
  args.push_back("--");
  args.push_back(req.path);
  try {
    c.status = convert(args, machine, [&](Run& run) {
      run.trace = &c.trace;
      machine.capture().run = &run;
      machine.sink().run = &run;
    });
  } catch (const std::exception& e) {
    c.failure = e.what();
    c.status = 1;
  }
  machine.capture().run = nullptr;
  machine.sink().run = nullptr;
  machine.capture().finish();
  c.ended_by_quit = c.status != 0 && c.failure.empty();
  if (c.status != 0) {
    c.model.clear();
    c.has_model = false;
  }
  return c;
}

}  // namespace pngen::lsp
