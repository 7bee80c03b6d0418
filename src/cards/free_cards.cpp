// Free-format cards: each read whole as text with its commas taken as
// blanks, converted by the standard scan (FreeScan) or, when plainly in
// order, in the same pass; with the warnings of entries that are empty,
// that stop the scan, or that stand past column 80.
#include "cards/card_readers.h"

#include "cards/card_place.h"
#include "cards/reader_parts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pngen {

namespace {

/// Whether a free-format card is plainly in order: no empty entry, every
/// word a number of its kind (the usual forms only), nothing past column 80.
/// Keeps the card's key on the way. Cheap, for the many cards that are.
bool plain_free_card(Run& run, const CardLayout& l) {
  const char* p = run.place.image;
  const char* kinds = l.kinds;
  std::size_t token = 0;
  bool piece_words = false;  // the piece since the last comma has a word
  std::size_t col = 0;
  for (; p[col] && col < 80;) {
    const char c = p[col];
    if (c == ' ' || c == '\t') {
      ++col;
      continue;
    }
    if (c == ',') {
      if (!piece_words) return false;  // an empty entry, or a comma first
      piece_words = false;
      ++col;
      continue;
    }
    const std::size_t b = col;
    while (col < 80 && p[col] && p[col] != ' ' && p[col] != '\t' && p[col] != ',') ++col;
    piece_words = true;
    const std::size_t index = token;  // the value this word gives
    const char kind = kinds[token] ? kinds[token] : 's';
    if (kinds[token]) ++token;
    std::size_t i = b;
    if (kind != 's') {
      if (p[i] == '+' || p[i] == '-') ++i;
      std::size_t digits = 0;
      while (i < col && is_digit(p[i])) ++i, ++digits;
      if (kind == 'f' && i < col && p[i] == '.') {
        ++i;
        while (i < col && is_digit(p[i])) ++i, ++digits;
      }
      if (kind == 'f' && digits > 0 && i < col && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < col && (p[i] == '+' || p[i] == '-')) ++i;
        std::size_t e = 0;
        while (i < col && is_digit(p[i])) ++i, ++e;
        if (e == 0) return false;
      }
      if (digits == 0 || i != col) return false;
    }
    if (static_cast<int>(index) == l.key) {
      const std::size_t n = std::min<std::size_t>(col - b, sizeof run.place.key - 1);
      std::memcpy(run.place.key, p + b, n);
      run.place.key[n] = '\0';
    }
  }
  for (; p[col]; ++col)
    if (!is_blank(p[col])) return false;
  return true;
}

/// How many values of `l` the standard scan of the card's text `converted`
/// converts before an entry stops it.
std::size_t scan_reach(const CardLayout& l, const char* converted) {
  const std::size_t nkinds = std::strlen(l.kinds);
  FreeScan scan(converted);
  std::size_t read = 0;
  for (; read < nkinds; ++read) {
    std::int32_t d = 0;
    double x = 0;
    char word[81];
    const char k = l.kinds[read];
    if (k == 'd')
      scan.ld(d);
    else if (k == 'f')
      scan.lf(x);
    else
      scan.s(word);
    if (!scan.ok()) break;
  }
  return read;
}

/// Whether the entry `w` is a number of kind `k` ('d' whole, 'f' real) and
/// nothing else; an entry of any other kind is.
bool clean_entry(const std::string& w, char k) {
  if (k == 'd') {
    std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
    bool clean = i < w.size();
    for (; i < w.size(); ++i) clean &= is_digit(w[i]);
    return clean;
  }
  if (k == 'f') {
    std::size_t used = 0;
    dec_strtod(w.c_str(), &used, false);
    return used == w.size();
  }
  return true;
}

/// Warns of the first entry of `entries` that is not a number of its kind:
/// the scan stops there when it has read only `read` values of `l`, else
/// its rest is read as the next value.
void check_entry_kinds(Run& run, const CardLayout& l, const std::vector<std::string>& entries, std::size_t read) {
  const std::size_t nkinds = std::strlen(l.kinds);
  std::size_t token = 0;
  for (std::size_t e = 0; e < entries.size() && token < nkinds; ++e) {
    if (entries[e].empty()) continue;
    const char k = l.kinds[token++];
    if (clean_entry(entries[e], k)) continue;
    std::string what =
        std::string("entry ") + std::to_string(e + 1) + (k == 'd' ? " is not a whole number" : " is not a number");
    if (read < nkinds) {
      const std::string next = short_name(value_name(run, l, read));
      what += ": the reading stops there, and the values from " + (next.empty() ? "it" : next) + " on stay 0";
    } else {
      what += ": its rest is read as the next value";
    }
    quiet_warning(run, kFreeEntry, what);
    point_value(run, e);
    return;
  }
}

/// The warnings of a free-format card: entries left empty between commas,
/// which move the values after them, the first entry that is not a number
/// of its kind, where the scan stops, and text beyond the 80 columns read.
void check_free_card(Run& run, const char* converted) {
  const CardLayout* l = run.place.layout;
  if (!l || !l->kinds) return;
  if (plain_free_card(run, *l)) return;
  const std::string text(run.place.image, std::min<std::size_t>(std::strlen(run.place.image), 80));
  const std::vector<std::string> entries = free_entries(text.c_str());
  if (l->key >= 0) {
    std::size_t token = 0;
    for (const auto& e : entries)
      if (!e.empty() && token++ == static_cast<std::size_t>(l->key))
        std::snprintf(run.place.key, sizeof run.place.key, "%.23s", e.c_str());
  }
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (entries[e].empty()) {
      quiet_warning(run, kFreeEntry,
                    "entry " + std::to_string(e + 1) + " is empty: the values after it move forward by one");
      point_value(run, e);
    }
  check_entry_kinds(run, *l, entries, scan_reach(*l, converted));
  const char* rest = run.place.image + std::min<std::size_t>(std::strlen(run.place.image), 80);
  bool more = false;
  for (const char* q = rest; *q; ++q) more |= !is_blank(*q);
  if (more) {
    quiet_warning(run, kFreeEntry, "the card runs past column 80: what stands after it is not read");
    point(run, ": \"" + std::string(rest) + "\"");
  }
}

/// Converts the whole number of a plain card at `col` and moves `col` past
/// it. @return : false when no digit follows its sign.
bool plain_whole(const char* p, std::size_t& col, std::int32_t& v) {
  std::size_t i = col;
  const bool neg = p[i] == '-';
  if (p[i] == '+' || p[i] == '-') ++i;
  const std::size_t first = i;
  std::uint32_t u = 0;
  while (is_digit(p[i])) u = u * 10u + static_cast<std::uint32_t>(p[i++] - '0');
  if (i == first) return false;
  col = i;
  v = static_cast<std::int32_t>(neg ? 0u - u : u);
  return true;
}

/// Converts the real of a plain card at `col`, which must end by column
/// `end`, as dec_strtod converts it, and moves `col` past it.
/// @return : false when it is no real of the usual forms.
bool plain_real(const char* p, std::size_t& col, std::size_t end, double& d) {
  const std::size_t b = col;
  std::size_t i = b;
  const bool neg = p[i] == '-';
  if (p[i] == '+' || p[i] == '-') ++i;
  Digits dg;
  i += dg.scan(p + i);
  if (dg.count == 0) return false;
  bool exponent = false;
  if (p[i] == 'e' || p[i] == 'E') {
    ++i;
    if (p[i] == '+' || p[i] == '-') ++i;
    const std::size_t first = i;
    while (is_digit(p[i])) ++i;
    if (i == first) return false;
    exponent = true;
  }
  col = i;
  if (col > end) return false;
  if (!exponent && dg.exact()) {
    // As dec_strtod converts it: one correctly rounded division.
    d = neg ? -dg.value() : dg.value();
  } else {
    char text[kFieldMax + 1];
    std::memcpy(text, p + b, col - b);
    text[col - b] = '\0';
    d = dec_strtod(text, nullptr, false);
  }
  return true;
}

/// Converts the plain card `p` (`len` characters and a terminator) by the
/// kinds in `kinds`. @return : false at the first thing that is not plain.
bool plain_free_values(const char* p, std::size_t len, const char* kinds, int key, char (&keep)[24], FreeNumbers& v) {
  const std::size_t end = std::min(len, kFieldMax);
  std::size_t col = 0, token = 0;
  bool piece_words = false;  // the piece since the last comma has a word
  while (col < end) {
    const char c = p[col];
    if (c == ' ' || c == '\t') {
      ++col;
      continue;
    }
    if (c == ',') {
      if (!piece_words) return false;  // an empty entry, or a comma first
      piece_words = false;
      ++col;
      continue;
    }
    piece_words = true;
    const std::size_t b = col;
    const char kind = kinds[token];
    // The terminator stops every scan below; a number that runs past column
    // 80 is caught after it.
    if (kind == 'd') {
      std::int32_t w = 0;
      if (!plain_whole(p, col, w)) return false;
      if (token < FreeNumbers::kMax) v.whole[token] = w;
    } else if (kind == 'f') {
      double d = 0;
      if (!plain_real(p, col, end, d)) return false;
      if (token < FreeNumbers::kMax) v.real[token] = d;
    } else {
      // A word after the values the card has: any text.
      while (col < end && p[col] != ' ' && p[col] != '\t' && p[col] != ',') ++col;
    }
    if (col > end) return false;
    if (const char c2 = p[col]; c2 != ' ' && c2 != '\t' && c2 != ',' && c2 != '\0') return false;  // 12a, 1.5x
    if (static_cast<int>(token) == key) {
      const std::size_t n = std::min<std::size_t>(col - b, sizeof keep - 1);
      std::memcpy(keep, p + b, n);
      keep[n] = '\0';
    }
    if (kind) ++token;
  }
  for (std::size_t i = end; i < len; ++i)
    if (!is_blank(p[i])) return false;
  // The values the card does not have.
  for (; kinds[token] && token < FreeNumbers::kMax; ++token) v.whole[token] = 0, v.real[token] = 0;
  return true;
}

/// Reads the next line into the card image as the card of `layout` (nullptr: none) read in
/// `format`, as the format reader would; @return the line's length.
std::size_t take_line(Run& run, const CardLayout* layout, const char* format) {
  begin_card(run, layout);
  bool hit_end = false;
  std::size_t n = 0;
  const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
  if (!read_card(run, run.place.image, hit_end, n)) for_err(run, 1);
  ++run.inpln;
  run.place.fixed = true;
  run.place.format = format;
  if (run.trace) trace_line(run, at);
  return n;
}

/// What "A80" stores of the `n` characters of the card image, without the format: the first
/// 80 characters, trailing blanks dropped.
void keep_a80(const Run& run, std::size_t n, std::span<char> buf) {
  n = std::min(n, kFieldMax);
  while (n > 0 && run.place.image[n - 1] == ' ') --n;
  std::memcpy(buf.data(), run.place.image, n);
  buf[n] = '\0';
}

/// A comma separates values as a blank does.
void commas_to_blanks(std::span<char> buf) {
  for (char* c = buf.data(); *c; ++c)
    if (*c == ',') *c = ' ';
}

}  // namespace

void read_free_card(Run& run, std::span<char> buf) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1) {
    for_fscanf(run, "A80", Target::string(buf));
  } else {
    keep_a80(run, take_line(run, nullptr, "A80"), buf);
  }
  commas_to_blanks(buf);
}

bool read_plain_free_card(Run& run, const CardLayout& layout, std::span<char> buf, FreeNumbers& v) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1 || !layout.kinds) {
    read_free_card(run, layout, buf);
    return false;
  }
  CardPlace& place = run.place;
  const std::size_t n = take_line(run, &layout, layout.format);
  if (plain_free_values(place.image, n, layout.kinds, layout.key, place.key, v)) return true;
  // Not plain: read on as read_free_card does, with the warnings.
  place.key[0] = '\0';
  keep_a80(run, n, buf);
  commas_to_blanks(buf);
  check_free_card(run, buf.data());
  return false;
}

void read_free_card(Run& run, const CardLayout& layout, std::span<char> buf) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1) {
    for_fscanf(run, layout, Target::string(buf));
  } else {
    keep_a80(run, take_line(run, &layout, layout.format), buf);
  }
  commas_to_blanks(buf);
  check_free_card(run, buf.data());
}

bool FreeScan::skip_space() {
  if (!ok_) return false;
  while (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')) ++p_;
  if (*p_ == '\0') ok_ = false;
  return ok_;
}

void FreeScan::explain_value(const char* from, const char* stored) {
  const std::size_t k = n_++;
  if (!run_) return;
  std::string name = value_words(*run_, k);
  if (!name.empty()) name = " (" + name + ")";
  explain(*run_, "  value %zu%s [%.*s] -> %s", k + 1, name.c_str(), static_cast<int>(p_ - from), from, stored);
}

bool FreeScan::ld_raw(std::int32_t& v) {
  if (!skip_space()) return false;
  const char* q = p_;
  if (*q == '+' || *q == '-') ++q;
  if (!is_digit(*q)) {
    ok_ = false;
    return false;
  }
  v = card_atol(p_);
  while (is_digit(*q)) ++q;
  p_ = q;
  return true;
}

bool FreeScan::lf_raw(double& v) {
  if (!skip_space()) return false;
  std::size_t used = 0;
  double d = dec_strtod(p_, &used, false);
  if (used == 0) {
    ok_ = false;
    return false;
  }
  v = d;
  p_ += used;
  return true;
}

FreeScan& FreeScan::ld(std::int32_t& v) {
  const char* from = p_;
  if (ld_raw(v)) {
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[16];
    if (run_) std::snprintf(stored, sizeof stored, "%ld", static_cast<long>(v));
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::hd(std::int16_t& v) {
  const char* from = p_;
  std::int32_t w = v;
  if (ld_raw(w)) {
    v = static_cast<std::int16_t>(w);
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[16];
    if (run_) std::snprintf(stored, sizeof stored, "%d", v);
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::lf(double& v) {
  const char* from = p_;
  if (lf_raw(v)) {
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[32];
    if (run_) std::snprintf(stored, sizeof stored, "%.9g", v);
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::f(float& v) {
  const char* from = p_;
  double d = v;
  if (lf_raw(d)) {
    v = static_cast<float>(d);
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[32];
    if (run_) std::snprintf(stored, sizeof stored, "%.9g", static_cast<double>(v));
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::s(std::span<char> buf) {
  if (!skip_space()) return *this;
  const char* from = p_;
  std::size_t n = 0;
  while (*p_ && !(*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r'))) {
    if (n + 1 < buf.size()) buf[n++] = *p_;
    ++p_;
  }
  buf[n] = '\0';
  std::string stored = "\"";
  stored.append(buf.data()).append("\"");
  explain_value(from, stored.c_str());
  return *this;
}

}  // namespace pngen
