// One conversion of an open deck on a machine in memory, and what it leaves
// for the editor: the console text, the findings, the trace of its reading.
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
/// The model file, written into the conversion's buffer (whose room a
/// conversion before it left); it counts once committed.
class MemorySink : public ModelSink {
 public:
  MemorySink(Conversion& c, bool keep, std::size_t expect) : c_(c), keep_(keep) {
    c_.model.clear();
    if (keep_ && c_.model.capacity() < expect) c_.model.reserve(expect);
  }
  bool write(const std::uint8_t* data, std::size_t n) override {
    std::string& m = c_.model;
    if (keep_) m.replace(pos_, std::min(n, m.size() - pos_), reinterpret_cast<const char*>(data), n);
    pos_ += n;
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  bool commit() override {
    c_.has_model = true;
    return true;
  }

 private:
  Conversion& c_;
  bool keep_;
  std::size_t pos_ = 0;
};

/// Room on the side for the node pass, in a buffer that a conversion before
/// it may have left (the first one of a run), or its own.
class MemoryScratch : public ScratchFile {
 public:
  explicit MemoryScratch(std::string* room) : bytes_(room ? *room : own_) { bytes_.clear(); }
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
  std::string own_;
  std::string& bytes_;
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
    while (!text.empty()) {
      const std::size_t end = text.find_first_of("\n\r\a");
      partial.append(text.substr(0, end));
      if (end == std::string_view::npos) return;
      if (text[end] != '\a') add(partial, err);
      text.remove_prefix(end + 1);
    }
  }
  void add(std::string& line, bool err) {
    // Lines of blanks only (the running count's clearing) and the running
    // counts themselves say nothing.
    const std::size_t b = line.find_first_not_of(' ');
    const bool count = b != std::string::npos && line.find_first_not_of("0123456789 ", b) == std::string::npos;
    if (b != std::string::npos && !count) c_.messages.push_back({err, line, run ? run->inpln : 0});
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
    if (run) {
      r.layout = run->place.layout, r.group = run->place.group, r.group_line = run->place.group_line;
      r.read_line = run->inpln;
    }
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
    return std::make_unique<MemorySink>(c_, req_.keep_model, req_.text ? req_.text->size() / 2 : 0);
  }
  std::unique_ptr<ScratchFile> open_scratch(const std::string&) override {
    return std::make_unique<MemoryScratch>(scratches_++ == 0 ? &c_.scratch : nullptr);
  }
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
  int scratches_ = 0;
};

/// Whether a switch would start the next stage: an editor's run never does.
bool is_chain_switch(const std::string& s) {
  return s.size() >= 2 && (s[0] == '/' || s[0] == '-') && (s[1] == 'c' || s[1] == 'C');
}

}  // namespace

void convert_deck(const Converter& convert, System& sys, const ConversionRequest& req, Conversion& c) {
  // What the last conversion found goes; the room it took stays for this one.
  c.status = 0;
  c.ended_by_quit = false;
  c.failure.clear();
  c.messages.clear();
  c.findings.clear();
  c.trace.lines.clear();
  c.trace.nodes.clear();
  c.trace.groups.clear();
  c.trace.loads.clear();
  c.model.clear();
  c.has_model = false;
  // Room for the lines of a deck of the usual width.
  if (req.text && c.trace.lines.capacity() < req.text->size() / 40) c.trace.lines.reserve(req.text->size() / 40 + 16);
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
  if (c.status != 0 || !c.has_model) {
    c.model.clear();
    c.has_model = false;
  }
}

Conversion convert_deck(const Converter& convert, System& sys, const ConversionRequest& req) {
  Conversion c;
  convert_deck(convert, sys, req, c);
  return c;
}

}  // namespace pngen::lsp
