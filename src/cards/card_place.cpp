#include "cards/card_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pngen {

namespace {

/// Values of a free-field card end at the end of the line, a comma, a
/// blank or control character, or a character outside 7-bit ASCII.
bool ends_value(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 32 || u >= 128 || c == ',';
}

bool is_value_letter(char c) { return std::strchr("IiFfAa", c) != nullptr && c != '\0'; }

/// The columns (from 1) of value `k` of a format; false when it has fewer values.
bool value_columns(const char* f, std::size_t k, std::size_t& first, std::size_t& width) {
  for (const FormatField& field : format_fields(f))
    if (field.value == static_cast<long>(k)) {
      first = field.first;
      width = field.width;
      return true;
    }
  return false;
}

std::string trimmed(const char* p, std::size_t n) {
  while (n > 0 && (*p == ' ' || *p == '\t')) ++p, --n;
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  return std::string(p, n);
}

/// Text in double quotes, with control characters shown as \xNN.
std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      q += hex;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

}  // namespace

std::vector<FormatField> format_fields(const char* f) {
  std::vector<FormatField> fields;
  std::size_t column = 1;
  long value = 0;
  for (;;) {
    while (*f == ' ') ++f;
    if (*f == '\0') return fields;
    if (*f == '*') ++f;
    unsigned rep = 0, w = 0;
    while (*f >= '0' && *f <= '9') rep = rep * 10 + static_cast<unsigned>(*f++ - '0');
    const char letter = *f ? *f++ : ' ';
    while (*f >= '0' && *f <= '9') w = w * 10 + static_cast<unsigned>(*f++ - '0');
    if (rep == 0) rep = 1;
    if (w == 0) w = 1;
    while (*f && *f != ' ') ++f;
    for (unsigned r = 0; r < rep; ++r, column += w)
      fields.push_back({column, w, letter, is_value_letter(letter) ? value++ : -1});
  }
}

std::size_t free_value_length(const char* s) {
  if (!s[0]) return 0;
  std::size_t n = 1;
  while (!ends_value(s[n])) ++n;
  return n;
}

bool free_entry_columns(const char* text, std::size_t k, std::size_t& first, std::size_t& last) {
  std::size_t e = 0;
  const char* p = text;
  for (;;) {
    const char* end = std::strchr(p, ',');
    const char* stop = end ? end : p + std::strlen(p);
    bool words = false;
    for (const char* q = p; q < stop;) {
      if (*q == ' ' || *q == '\t') {
        ++q;
        continue;
      }
      const char* b = q;
      while (q < stop && *q != ' ' && *q != '\t') ++q;
      if (e++ == k) {
        first = static_cast<std::size_t>(b - text) + 1;
        last = static_cast<std::size_t>(q - text);
        return true;
      }
      words = true;
    }
    if (!end) return false;
    if (!words && e++ == k) {
      // An empty entry: the comma that ends it.
      first = last = static_cast<std::size_t>(end - text) + 1;
      return true;
    }
    p = end + 1;
  }
}

std::vector<std::string> free_entries(const char* text) {
  std::vector<std::string> entries;
  const char* p = text;
  for (;;) {
    // One piece between commas: its words, or an empty entry when it holds
    // none and a comma follows it.
    const char* end = std::strchr(p, ',');
    const char* stop = end ? end : p + std::strlen(p);
    bool words = false;
    for (const char* q = p; q < stop;) {
      if (*q == ' ' || *q == '\t') {
        ++q;
        continue;
      }
      const char* b = q;
      while (q < stop && *q != ' ' && *q != '\t') ++q;
      entries.emplace_back(b, q);
      words = true;
    }
    if (!end) return entries;
    if (!words) entries.emplace_back();
    p = end + 1;
  }
}

namespace {}  // namespace

/// The text of the key value of the current free-field card while it stands
/// in the current line; empty otherwise.
std::string free_key(const Run& run) {
  const CardPlace& c = run.place;
  if (c.part || !c.layout || c.layout->key < 0) return {};
  const auto k = static_cast<std::size_t>(c.layout->key);
  if (k >= c.value || k < c.line_first || k >= CardPlace::kValues) return {};
  const char* s = run.for_line + c.value_at[k];
  std::size_t n = 1;
  while (s[0] && !ends_value(s[n])) ++n;
  return s[0] ? std::string(s, n) : std::string();
}

void begin_card(Run& run, const CardLayout* layout) {
  CardPlace& c = run.place;
  c.seeking = false;
  if (layout && layout->count == CardLayout::part) {
    // The key of a free-field card is taken from its line before a further line replaces it.
    if (!c.key[0] && !c.fixed) {
      const std::string key = free_key(run);
      std::snprintf(c.key, sizeof c.key, "%.23s", key.c_str());
    }
    c.part = layout;
    c.value = 0;
    c.line_first = 0;
    return;
  }
  c.value = 0;
  c.line_first = 0;
  c.part = nullptr;
  c.layout = layout;
  c.key[0] = '\0';
  c.first_line = run.inpln + 1;
  if (!layout || (layout->count != CardLayout::counted && !layout->counts_as)) return;
  const CardLayout* counter = layout->counts_as ? layout->counts_as : layout;
  for (auto& [l, n] : c.counts)
    if (l == counter) {
      c.ordinal = ++n;
      return;
    }
  c.counts.emplace_back(counter, 1);
  c.ordinal = 1;
}

void start_section(Run& run) { run.place.counts.clear(); }

void set_group(Run& run, std::int32_t group, const char* name) {
  run.place.group = group;
  run.place.group_name = name;
}

std::string card_words(const Run& run) {
  const CardPlace& c = run.place;
  std::string s = c.layout ? c.layout->card : run.card;
  if (c.layout && c.layout->count == CardLayout::counted) s.append(" ").append(std::to_string(c.ordinal));
  const std::string key = c.key[0] ? std::string(c.key) : c.fixed ? std::string() : free_key(run);
  if (c.layout && c.layout->key_word && !key.empty()) s += std::string(" (") + c.layout->key_word + " " + key + ")";
  if (c.group > 0) {
    s += " of group " + std::to_string(c.group);
    if (c.group_name) s += std::string(" (") + c.group_name + ")";
  }
  if (c.part) s += std::string(", ") + c.part->card;
  return s;
}

std::string value_words(const Run& run, std::size_t k) {
  const CardLayout* l = run.place.part ? run.place.part : run.place.layout;
  return l ? value_name(run, *l, k) : std::string();
}

void trace_line(Run& run, std::uint64_t offset) {
  if (!run.trace) return;
  const CardPlace& c = run.place;
  DeckTrace::Line& l = run.trace->line(run.inpln);
  l.offset = offset;
  l.layout = c.layout;
  l.part = c.part;
  l.group = c.group;
  l.ordinal = c.ordinal;
  l.first_line = c.first_line;
  l.first_value = static_cast<std::uint16_t>(std::min<std::size_t>(c.value, UINT16_MAX));
  l.value_begin = static_cast<std::uint32_t>(run.trace->values.size());
  l.value_count = 0;
  l.fixed = c.fixed;
}

void trace_value(Run& run, std::size_t at, bool real) {
  DeckTrace& t = *run.trace;
  t.values.push_back({static_cast<std::uint8_t>(std::min<std::size_t>(at, UINT8_MAX)), real});
  DeckTrace::Line& l = t.line(run.inpln);
  if (l.value_count < UINT16_MAX) ++l.value_count;
}

void trace_pointer(Run& run, std::int32_t line, std::size_t first, std::size_t last, bool after_end) {
  if (!run.trace) return;
  const CardPlace& c = run.place;
  auto col = [](std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, UINT16_MAX)); };
  run.trace->pointers.push_back({line, col(first), col(last), after_end, c.layout, c.group, c.group_line});
}

namespace {

/// Writes the pointer "pngen: line L, <card><rest>", which points at
/// columns `first` to `last` of the current line (0 and 0: all of it).
void point_at(Run& run, const std::string& rest, std::size_t first, std::size_t last) {
  trace_pointer(run, run.inpln, first, last);
  run.sys.console().hint("pngen: line " + std::to_string(run.inpln) + ", " + card_words(run) + rest + "\n");
}

}  // namespace

void point(Run& run, const std::string& rest) { point_at(run, rest, 0, 0); }

void point_value(Run& run, std::size_t k, const std::string& tail) {
  const CardPlace& c = run.place;
  const std::string name = value_words(run, k);
  const std::string named = name.empty() ? "" : " (" + name + ")";
  const CardLayout* l = c.part ? c.part : c.layout;
  std::string where, text;
  bool have_text = false;
  std::size_t from = 0, to = 0;  // the columns pointed at; 0: the whole line
  if (c.fixed && l && l->kinds) {
    where = ", entry " + std::to_string(k + 1) + named;
    const std::string card(c.image, std::min<std::size_t>(std::strlen(c.image), 80));
    const auto entries = free_entries(card.c_str());
    if (k < entries.size()) text = entries[k], have_text = true;
    if (run.trace && !free_entry_columns(card.c_str(), k, from, to)) from = to = 0;
  } else if (c.fixed) {
    std::size_t first = 0, width = 0;
    if (c.format && value_columns(c.format, k, first, width)) {
      where = width == 1 ? ", column " + std::to_string(first)
                         : ", columns " + std::to_string(first) + "-" + std::to_string(first + width - 1);
      where += named;
      const std::size_t len = std::strlen(c.image);
      text = first - 1 < len ? trimmed(c.image + first - 1, std::min(width, len - (first - 1))) : std::string();
      have_text = true;
      from = first, to = first + width - 1;
    } else {
      where = ", value " + std::to_string(k + 1) + named;
    }
  } else {
    where = ", value " + std::to_string(k + 1) + named;
    if (k < CardPlace::kValues && k >= c.line_first && k < c.value) {
      const char* s = run.for_line + c.value_at[k];
      std::size_t n = 1;
      while (s[0] && !ends_value(s[n])) ++n;
      if (!s[0]) n = 0;
      text.assign(s, n);
      have_text = true;
      if (n > 0) from = c.value_at[k] + 1u, to = c.value_at[k] + n;
    }
  }
  if (have_text) where += ": " + quoted(text);
  point_at(run, where + tail, from, to);
}

void point_named(Run& run, const char* name, const std::string& tail) {
  auto find = [&](const CardLayout* l) {
    if (l && !l->name_of)
      for (std::size_t k = 0; k < 64; ++k) {
        const std::string n = value_name(run, *l, k);
        if (n.empty()) break;
        if (n == name) return k;
      }
    return std::string::npos;
  };
  CardPlace& c = run.place;
  if (const std::size_t k = find(c.part ? c.part : c.layout); k != std::string::npos) return point_value(run, k, tail);
  // A value of the card's first line, read before the further line that is current now.
  if (const std::size_t k = c.part ? find(c.layout) : std::string::npos; k != std::string::npos) {
    std::size_t first = 0, width = 0;
    const CardLayout* part = c.part;
    c.part = nullptr;
    std::string where = "pngen: line " + std::to_string(c.first_line) + ", " + card_words(run);
    if (c.layout->format && value_columns(c.layout->format, k, first, width)) {
      where += ", columns " + std::to_string(first) + "-" + std::to_string(first + width - 1) + " (" + name + ")";
      trace_pointer(run, c.first_line, first, first + width - 1);
    } else {
      trace_pointer(run, c.first_line, 0, 0);
    }
    run.sys.console().hint(where + tail + "\n");
    c.part = part;
    return;
  }
  point(run, tail);
}

void point_columns(Run& run, std::size_t first, std::size_t last, const std::string& names) {
  const std::size_t len = std::strlen(run.place.image);
  std::string text =
      first - 1 < len ? std::string(run.place.image + first - 1, std::min(last, len) - (first - 1)) : std::string();
  point_at(run, ", columns " + std::to_string(first) + "-" + std::to_string(last) + " (" + names + "): " + quoted(text),
           first, last);
}

bool quiet_warning(Run& run, QuietWarning kind, const std::string& text) {
  constexpr std::uint32_t kShown = 20;
  std::uint32_t& n = run.place.quiet[kind];
  // An editor shows each warning at its place, so a traced run tells them all.
  if (run.trace) n = 0;
  if (n > kShown) return false;
  if (n++ == kShown) {
    run.sys.console().hint("pngen: warning: further warnings of this kind are not shown\n");
    return false;
  }
  run.sys.console().hint("pngen: warning: " + text + "\n");
  return true;
}

void short_limit_hint(Run& run, const char* what, long limit) {
  run.sys.console().hint("pngen: a SHORT model file holds at most " + std::to_string(limit) + " " + what +
                         "; /l writes the LONG variant, which holds more\n");
}

}  // namespace pngen
