/*
 * Runs whole conversions against a machine held in memory, so that a test can set up decks,
 * environment and failures and then inspect what the run left. convert() fills a MemSystem and
 * hands it to run_on(), which calls run_program(); the program then opens its input, output and
 * scratch files through that MemSystem. The sinks and scratch files keep a reference to it, so it
 * must outlive them. After the run, model files found in the map are read back and checked. The
 * rest builds decks and expected bytes, and runs a body in a child that may start no thread.
 */
#include "support/harness.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>

#include "driver/program.h"
#include "pnmodel/read/model_file.h"
#ifdef PNGEN_HARNESS_GTEST
#include <gtest/gtest.h>
#endif

namespace pngen::test {

// The request is recorded before it is judged, so refused ones appear in `requests` too.
// free_bytes is a fixed ceiling: with 100 free and 60 held, a request for 40 is granted and one
// for 41 is refused.
std::uint8_t* LimitAllocator::allocate(std::uint32_t bytes) {
  requests.push_back(bytes);
  if (bytes == 0 || held + bytes > free_bytes) return nullptr;
  auto* p = new std::uint8_t[bytes];
  blocks_[p] = bytes;
  held += bytes;
  return p;
}

// The size comes from blocks_, since the caller passes only the pointer. A pointer not in the map,
// null included, is ignored and leaves `held` as it was.
void LimitAllocator::release(std::uint8_t* block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  held -= it->second;
  blocks_.erase(it);
  delete[] block;
}

namespace {

/// A deck in memory; with `fail_after` at 0 or more it cannot be read past
/// that many bytes, as a pipe whose spool is full.
class StringSource : public ByteSource {
 public:
  StringSource(std::string data, long fail_after, std::string why, bool out_of_memory)
      : data_(std::move(data)), fail_after_(fail_after), why_(std::move(why)), out_of_memory_(out_of_memory) {}
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    // `end` is where reading stops: the deck's size or fail_after_, whichever is smaller. With 100
    // bytes, a limit of 60 and reads of 40, the calls give 40, then 20, then 0, and only that last
    // one marks the failure or throws.
    std::size_t end = data_.size();
    if (fail_after_ >= 0 && static_cast<std::size_t>(fail_after_) < end) end = static_cast<std::size_t>(fail_after_);
    std::size_t k = pos_ < end ? std::min(n, end - pos_) : 0;
    if (k == 0 && end < data_.size() && out_of_memory_) throw std::bad_alloc();
    if (k == 0 && end < data_.size()) failed_ = true;
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  bool seek(std::uint64_t pos) override {
    // The assignment sets failed_ and its negation returns false, with pos_ unmoved. Seeking
    // exactly to the limit is allowed. failed_ is never cleared, so failure() keeps its text after
    // a later good seek.
    if (fail_after_ >= 0 && pos > static_cast<std::uint64_t>(fail_after_)) return !(failed_ = true);
    pos_ = static_cast<std::size_t>(pos);
    return true;
  }
  std::string failure() const override { return failed_ ? why_ : std::string(); }

 private:
  std::string data_;
  std::size_t pos_ = 0;
  long fail_after_;
  std::string why_;
  bool out_of_memory_;
  bool failed_ = false;
};

// Collects the output in buf_; the file map sees nothing until commit(), so an abandoned or failed
// output leaves any earlier file of that name unchanged.
class StringSink : public ModelSink {
 public:
  StringSink(MemSystem& sys, std::string name) : sys_(sys), name_(std::move(name)) {}
  bool write(const std::uint8_t* data, std::size_t n) override {
    // written_ counts all bytes accepted and is not reset by rewind(): with a limit of 100, 90
    // bytes followed by a rewind and 20 more are refused at 110. A refused write stores nothing.
    if (sys_.fail_write_after >= 0 && written_ + static_cast<long>(n) > sys_.fail_write_after) return false;
    written_ += static_cast<long>(n);
    // The buffer only grows, so writing again after rewind() replaces the leading bytes and keeps
    // the rest.
    if (pos_ + n > buf_.size()) buf_.resize(pos_ + n);
    std::memcpy(buf_.data() + pos_, data, n);
    pos_ += n;
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  bool commit() override {
    if (sys_.fail_commit) return false;
    sys_.files[name_] = buf_;
    return true;
  }

 private:
  MemSystem& sys_;
  std::string name_;
  std::string buf_;
  std::size_t pos_ = 0;
  long written_ = 0;
};

// Writes append at the end whatever pos_ is; pos_ belongs to reading alone. The constructor and
// destructor keep the counts by which a test can see whether a scratch file was left open.
class StringScratch : public ScratchFile {
 public:
  explicit StringScratch(MemSystem& sys) : sys_(sys) {
    ++sys_.scratch_opened;
    ++sys_.scratch_open;
  }
  ~StringScratch() override { --sys_.scratch_open; }
  bool write(const std::uint8_t* data, std::size_t n) override {
    const long after = sys_.scratch_fail_write_after;
    if (after >= 0 && static_cast<long>(data_.size() + n) > after) return false;
    data_.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    std::size_t end = std::min(data_.size(), pos_ + n);
    const long after = sys_.scratch_fail_read_after;
    // The limit is an offset in the file, not a running total, so rewinding does not use it up.
    // With 100 bytes stored, a limit of 70 and reads of 50, the calls give 50, 20 and 0.
    if (after >= 0) end = std::min(end, static_cast<std::size_t>(after));
    const std::size_t k = end > pos_ ? end - pos_ : 0;
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  MemSystem& sys_;
  std::string data_;
  std::size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<ScratchFile> MemSystem::open_scratch(const std::string& beside) {
  // Noted before the refusal, so a refused request shows here but not in scratch_opened.
  scratch_beside.push_back(beside);
  if (no_scratch) return nullptr;
  return std::make_unique<StringScratch>(*this);
}

std::unique_ptr<ByteSource> MemSystem::open_input(const std::string& name, std::string*, const std::string&) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  // The source gets its own copy of the contents and of the failure settings, so changing them in
  // the MemSystem later does not affect a deck already open. The sinks and scratch files look
  // their limits up at each call instead.
  return std::make_unique<StringSource>(it->second, input_fail_after, input_failure, input_out_of_memory);
}

std::unique_ptr<ModelSink> MemSystem::open_output(const std::string& name, std::string*) {
  if (fail_create) return nullptr;
  return std::make_unique<StringSink>(*this, name);
}

bool MemSystem::getenv(const char* name, std::string& value) {
  auto it = env.find(name);
  if (it == env.end()) return false;
  value = it->second;
  return true;
}

// Nothing is started: the call is recorded and returns to the caller.
void MemSystem::exec(const std::string& file, const std::vector<std::string>& argv) {
  std::vector<std::string> rec{file};
  rec.insert(rec.end(), argv.begin(), argv.end());
  execs.push_back(rec);
}

namespace {

/// With PNGEN_DUMP_DECKS set to a folder, every deck a test converts is kept
/// there (a seed corpus for the fuzzer), named by its contents' hash, with
/// the switch byte the fuzzer reads first.
void dump_decks(const MemSystem& sys, const std::vector<std::string>& args) {
  const char* dir = std::getenv("PNGEN_DUMP_DECKS");
  if (!dir) return;
  bool lng = false;
  for (const auto& a : args) lng |= a == "/l" || a == "/L";
  for (const auto& [name, bytes] : sys.files) {
    if (bytes.size() > 20000 || name.find(".q") != std::string::npos) continue;
    std::string data = std::string(1, lng ? '\1' : '\0') + bytes;
    // The hash covers the switch byte, so one deck converted both ways gives two files, while
    // repeating a conversion overwrites the same one.
    std::size_t h = std::hash<std::string>{}(data);
    char path[512];
    std::snprintf(path, sizeof path, "%s/%016zx", dir, h);
    if (FILE* f = std::fopen(path, "wb")) {
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
  }
}

/// With PNGEN_DUMP_MODELS set to a folder, every model file a test makes is
/// kept there (a seed corpus for the model-file reader's fuzzer).
void dump_models(const MemSystem& sys) {
  const char* dir = std::getenv("PNGEN_DUMP_MODELS");
  if (!dir) return;
  for (const auto& [name, bytes] : sys.files) {
    if (name.find(".q") == std::string::npos || bytes.size() < 64 || bytes.size() > 20000) continue;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%016zx", dir, std::hash<std::string>{}(bytes));
    if (FILE* f = std::fopen(path, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
}

/// Every model file a run leaves must read back sound.
void check_models(const MemSystem& sys) {
  for (const auto& [name, bytes] : sys.files) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    std::string ext = name.substr(dot);
    if (ext != ".qst" && ext != ".qtt" && ext != ".qet") continue;
    if (bytes.size() < 4) continue;  // a stand-in of a test, not a model file
    auto m = pngen::pnmodel::read_model(bytes);
    if (m.faults.empty()) continue;
#ifdef PNGEN_HARNESS_GTEST
    ADD_FAILURE() << name << ": " << pngen::pnmodel::describe(m.faults.front());
#else
    // Without GoogleTest there is no test to mark as failed, so a faulty model ends the process.
    std::abort();
#endif
  }
}

}  // namespace

Result run_on(MemSystem& sys, std::vector<std::string> args, const std::string& model_name) {
  // Must come before the run, while the map still holds the decks as the test supplied them.
  dump_decks(sys, args);
  args.insert(args.begin(), "pngen");
  Result r;
  r.status = run_program(args, sys);
  r.out = sys.con.out;
  auto it = sys.files.find(model_name);
  if (it != sys.files.end()) {
    r.has_model = true;
    r.model = it->second;
  }
  check_models(sys);
  dump_models(sys);
  return r;
}

Result convert(const std::string& deck, std::vector<std::string> args, const std::string& name) {
  MemSystem sys;
  sys.files[name] = deck;
  bool has_name = false;
  // A caller that already put the deck's name among the switches keeps its position; otherwise it
  // goes last.
  for (const auto& a : args) has_name |= a == name;
  if (!has_name) args.push_back(name);
  // Cuts at the first dot: "deck.dat" gives "deck", and a name without a dot is kept whole.
  std::string base = name.substr(0, name.find('.'));
  // The model's name depends on the analysis code; find whichever appeared.
  Result r = run_on(sys, args, "");
  for (const char* ext : {".qst", ".qtt", ".qet"}) {
    auto it = sys.files.find(base + ext);
    if (it != sys.files.end()) {
      r.has_model = true;
      r.model = it->second;
    }
  }
  return r;
}

// Only RunEnd is caught; any other exception passes through to the test.
int status_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunEnd& e) { return e.status; }
  return -1;
}

std::string hex(const std::string& text) {
  std::string out;
  int nib = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (nib < 0) {
      nib = v;
    } else {
      out.push_back(static_cast<char>(nib * 16 + v));
      nib = -1;
    }
  }
  return out;
}

std::string to_hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += (i % 16 == 0) ? '\n' : ' ';
    // Made unsigned first, because a negative char would give a negative index into the digits.
    // 0xaf picks entries 10 and 15, "af".
    auto u = static_cast<unsigned char>(bytes[i]);
    out += d[u >> 4];
    out += d[u & 15];
  }
  return out;
}

std::string le16(int v) {
  // The conversion keeps the low 16 bits, so -1 becomes ff ff and 65537 becomes 01 00.
  auto u = static_cast<std::uint16_t>(v);
  return std::string{static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
}
std::string le32(long v) {
  auto u = static_cast<std::uint32_t>(v);
  return std::string{static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                     static_cast<char>((u >> 16) & 0xff), static_cast<char>(u >> 24)};
}
std::string lef(float v) {
  std::uint32_t u;
  // Copies the bit pattern rather than converting the value: 1.0f is 0x3f800000 and comes out as
  // 00 00 80 3f.
  std::memcpy(&u, &v, 4);
  return le32(static_cast<long>(u));
}

std::string read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string sample_deck() { return read_file(std::string(PNGEN_SOURCE_DIR) + "/examples/frame.dat"); }

// Both ends are included; `from` above `to` gives an empty string.
std::string origin_node_cards(int from, int to) {
  std::string d;
  for (int i = from; i <= to; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  return d;
}

std::string deck(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}

int in_child_without_threads(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The group is given up first, because after setuid() the process would no longer have the
    // right to change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // The limit counts the user's processes and threads, and the child itself already fills it, so
    // starting a thread fails.
    const rlimit none{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(4);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // A child that aborts, signal 6, gives 134, which stays distinct from a body that returned
  // false.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace pngen::test
