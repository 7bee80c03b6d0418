// The load section: load cases, nodal forces and moments grouped by load
// case, the auxiliary records and the end record.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "cards/slips.h"
#include "run/console.h"
#include "passes/passes.h"

namespace pngen {

namespace {

constexpr std::uint32_t kCaseRec = wire_size<LONG_FLCASE>();
constexpr std::uint32_t kLoadRec = wire_size<LONG_LCFM>();

struct LoadCard {
  std::int32_t node = 0;
  std::int16_t lc = 0;
  std::int32_t lc_read = 0;  ///< the load-case number as the card writes it, before its 16 bits are taken
  float v[6] = {};
};

void read_load_card(Run& run, LoadCard& c) {
  c = LoadCard{};
  if (run.in_long) {
    char text[81];
    FreeNumbers v;
    if (read_plain_free_card(run, kLoadFree, text, v)) {
      c.node = v.whole[0];
      c.lc = static_cast<std::int16_t>(v.whole[1]);
      for (int k = 0; k < 6; ++k) c.v[k] = static_cast<float>(v.real[2 + k]);
      return;
    }
    FreeScan(run, text).ld(c.node).hd(c.lc).f(c.v[0]).f(c.v[1]).f(c.v[2]).f(c.v[3]).f(c.v[4]).f(c.v[5]);
  } else {
    for_fscanf(run, kLoadCard, &c.node, &c.lc, &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4], &c.v[5]);
  }
  c.lc_read = field_whole(run, 1);
}

/// Reads the first load card, which may be the centrifugal card.
/// @return : the key letter, or 0 for an ordinary load card.
char read_first_card(Run& run, LoadCard& c) {
  c = LoadCard{};
  char word[81] = {};
  char key = 0;
  if (run.in_long) {
    char text[81];
    read_free_card(run, kFirstLoadFree, text);
    FreeScan(run, text).s(word).hd(c.lc).f(c.v[0]).f(c.v[1]).f(c.v[2]).f(c.v[3]).f(c.v[4]).f(c.v[5]);
    key = word[0];
  } else {
    for_fscanf(run, kFirstLoadCard, Target::string(word), &c.lc, &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4], &c.v[5]);
    key = std::strlen(word) == 5 ? word[4] : 0;
  }
  c.lc_read = field_whole(run, 1);
  char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (k == 'X' || k == 'Y' || k == 'Z') return k;
  c.node = card_atol(word);
  return 0;
}

/// A card dropped for its node number or load-case number: the console's
/// message, and the pointer at the value.
void dropped(Run& run, const char* what, std::size_t value, const std::string& why = {}) {
  say(run, "!! Error in %s at line #%ld, data ignored.\n", what, static_cast<long>(run.inpln));
  open_finding(run, Severity::warning, "data-ignored",
               "Error in " + std::string(what) + " at line #" + std::to_string(run.inpln) + ", data ignored.");
  point_value(run, value, why);
}

/// The load-case number is 16-bit in both variants: one that its low 16 bits
/// do not even hold as a negative number ends the run, for it would stand
/// for another load case.
void check_lc_field(Run& run, const LoadCard& c) {
  if (c.lc_read < -32768 || c.lc_read > 65535) value_too_wide(run, 1, c.lc_read, 16);
}

/// A card dropped for its load-case number, and why.
void lc_error(Run& run, const LoadCard& c, std::int32_t nlcase) {
  std::string why;
  if (c.lc_read > 32767 && c.lc_read <= nlcase)
    why = ": load cases above 32767 cannot take loads, because the field is 16 bits";
  else if (c.lc_read > nlcase)
    why = ": beyond the model's load cases (" + std::to_string(nlcase) + ")";
  else if (c.lc_read < 0)
    why = ": a load-case number is never negative";
  else if (c.lc == 0)
    why = ": a nodal load needs a load case from 1 to " + std::to_string(nlcase);
  dropped(run, "L.C. number", 1, why);
}

/// The pass's part of the work buffer: the load-case records at its start,
/// then room for `lmax` + 1 load records and the load-case numbers of the
/// `lmax` loads that may be stored.
struct LoadArea {
  std::uint8_t* flcase = nullptr;
  std::uint8_t* lcfm = nullptr;
  std::uint8_t* lcar = nullptr;
  std::int32_t nlcase = 0;
  std::int64_t lmax = 0;
  std::int64_t lind = 0;  ///< loads stored

  std::uint8_t* case_at(std::int32_t l) const { return flcase + std::size_t(l - 1) * kCaseRec; }
  LONG_FLCASE get_case(std::int32_t l) const { return decode<LONG_FLCASE>(case_at(l)); }
  void put_case(std::int32_t l, const LONG_FLCASE& r) const { encode(r, case_at(l)); }
  std::int16_t case_of(std::int64_t k) const { return static_cast<std::int16_t>(get_le16(lcar + std::size_t(k) * 2)); }
  const std::uint8_t* load_at(std::int64_t k) const { return lcfm + std::size_t(k) * kLoadRec; }
};

/// Lays out the work buffer with every load-case record zeroed.
LoadArea plan_loads(Run& run, std::int32_t nlcase) {
  const std::int64_t case_bytes = std::int64_t{nlcase} * kCaseRec;
  LoadArea a;
  a.nlcase = nlcase;
  a.lmax = (std::int64_t{run.memsize} - case_bytes) / (kLoadRec + 2) - 1;
  a.flcase = run.membuf;
  a.lcfm = run.membuf + (case_bytes > 0 ? case_bytes : 0);
  say(run, "** Reading nodal loads/masses ...\n");
  if (case_bytes > run.memsize) too_big(run);
  std::memset(a.flcase, 0, static_cast<std::size_t>(case_bytes));
  a.lcar = a.lcfm + (a.lmax > 0 ? a.lmax : 0) * kLoadRec;
  return a;
}

/// Takes the first load card as the centrifugal card when its key says so.
/// @return : true when the card is the centrifugal card (kept in `cf` when
/// its load case is valid, `centrif` then true); false for an ordinary load
/// card, left in `c` to be checked.
bool take_centrifugal(Run& run, const LoadCard& c, char key, std::int32_t nlcase, LONG_AUX_CENTRIF& cf, bool& centrif) {
  if (!key) return false;
  check_lc_field(run, c);
  if (c.lc < 0 || c.lc > nlcase) {
    lc_error(run, c, nlcase);
    return true;
  }
  centrif = true;
  cf.len = static_cast<std::int32_t>(wire_size<LONG_AUX_CENTRIF>());
  cf.id = 1;
  cf.lcase = c.lc;
  cf.axis = key - 'X' + 1;
  cf.rpm = c.v[0];
  cf.ptt = {c.v[1], c.v[2], c.v[3]};
  return true;
}

/// Reads the load cards up to the one with node number 0, storing every
/// accepted card as one load; `c` holds the first card when `have` is set.
void collect_loads(Run& run, LoadArea& a, LoadCard& c, bool have) {
  const LONG_MAIN_HDR& h = run.mhdr.l;
  // Counted aside and put into the load-case records at the end; load-case
  // numbers are 16-bit, so only the first 32767 cases can hold loads.
  std::vector<std::int32_t> counts(std::size_t(std::clamp<std::int32_t>(a.nlcase, 0, 32767)) + 1);
  for (;; have = false) {
    if (!have) read_load_card(run, c);
    check_lc_field(run, c);
    if (h.ndyn == 1 && c.lc == 0) c.lc = 2, c.lc_read = 2;
    if (c.node < 0 || c.node > h.nnodes) {
      dropped(run, "node number", 0,
              c.node < 0 ? ": a node number is never negative" : ": beyond NUMNP (" + std::to_string(h.nnodes) + ")");
      continue;
    }
    if (c.lc < 0 || c.lc > a.nlcase) {
      lc_error(run, c, a.nlcase);
      continue;
    }
    if (c.node == 0) break;
    if (c.lc == 0) {
      lc_error(run, c, a.nlcase);
      continue;
    }
    if (a.lind >= a.lmax) too_big(run);
    if (!run.out_long && a.lind >= 65535) {
      // Only a large work buffer holds this many; a SHORT file counts them in 16 bits.
      say(run, "\nNumber of %s %d inconsistent with short file format\n\n", "nodal loads",
          static_cast<int>(a.lind + 1));
      short_limit_hint(run, "nodal loads", 65535);
      open_finding(run, Severity::error, "short-limit",
                   "Number of nodal loads " + std::to_string(a.lind + 1) + " inconsistent with short file format");
      point(run, "");
      quit(run, 2);
    }
    LONG_LCFM r{c.node, {c.v[0], c.v[1], c.v[2]}, {c.v[3], c.v[4], c.v[5]}};
    encode(r, a.lcfm + std::size_t(a.lind) * kLoadRec);
    put_le16(a.lcar + std::size_t(a.lind) * 2, static_cast<std::uint16_t>(c.lc));
    if (run.trace) run.trace->loads.push_back({run.place.first_line, c.node, c.lc});
    ++counts[std::size_t(c.lc)];
    ++a.lind;
  }
  for (std::size_t l = 1; l < counts.size(); ++l) {
    if (counts[l] == 0) continue;
    LONG_FLCASE r = a.get_case(static_cast<std::int32_t>(l));
    r.number = counts[l];
    a.put_case(static_cast<std::int32_t>(l), r);
  }
}

/// The multiplier cards: one per load case when ndyn is 0, else one.
void read_multipliers(Run& run, const LoadArea& a) {
  const std::int32_t ncards = run.mhdr.l.ndyn == 0 ? a.nlcase : 1;
  // LL multiplier cards of a static analysis; the reference point card (or
  // the modal control card) follows them.
  if (run.mhdr.l.ndyn == 0)
    count_cards(run, &kMultiplierCard, "LL", ncards, run.watch.master, run.in_long ? kMasterFree : kMasterCard, 2,
                &kReferenceCard);
  for (std::int32_t l = 1; l <= ncards; ++l) {
    factor4 elm{};
    for_fscanf(run, kMultiplierCard, std::span<float>(elm));
    if (l <= a.nlcase) {
      LONG_FLCASE r = a.get_case(l);
      r.elm = elm;
      a.put_case(l, r);
    }
  }
}

/// Each load case's records begin after those of all lower cases.
void set_offsets(const LoadArea& a) {
  for (std::int32_t l = 2; l <= a.nlcase; ++l) {
    LONG_FLCASE prev = a.get_case(l - 1);
    LONG_FLCASE r = a.get_case(l);
    r.offset = prev.offset + prev.number;
    r.flags = 0;
    a.put_case(l, r);
  }
}

void write_cases(Run& run, const LoadArea& a) {
  if (run.out_long) {
    put_bytes(run, a.flcase, std::size_t(a.nlcase) * kCaseRec);
  } else {
    for (std::int32_t l = 1; l <= a.nlcase; ++l) put_variant(run, a.get_case(l));
  }
}

/// Writes the stored loads grouped by load case, each case's in input order,
/// in one pass over them: a counting sort by the cases' offsets.
void write_loads(Run& run, const LoadArea& a) {
  if (a.lind == 0) return;
  // Load-case numbers are 16-bit, so only the first 32767 cases can hold loads.
  const std::int32_t ncases = std::min<std::int32_t>(a.nlcase, 32767);
  std::vector<std::uint32_t> next(std::size_t(ncases) + 1);
  for (std::int32_t l = 1; l <= ncases; ++l) next[std::size_t(l)] = static_cast<std::uint32_t>(a.get_case(l).offset);
  std::vector<std::uint32_t> order(static_cast<std::size_t>(a.lind));
  for (std::int64_t k = 0; k < a.lind; ++k) order[next[std::size_t(a.case_of(k))]++] = static_cast<std::uint32_t>(k);
  if (!run.out_long) {
    for (std::uint32_t k : order) put_variant(run, decode<LONG_LCFM>(a.load_at(k)));
    return;
  }
  // The records are gathered from all over the buffer: fetched a little
  // ahead, and written a block at a time.
  constexpr std::size_t kAhead = 16, kBlock = 256;
  std::uint8_t block[kBlock * kLoadRec];
  std::size_t used = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + kAhead < order.size()) __builtin_prefetch(a.load_at(order[i + kAhead]));
    std::memcpy(block + used * kLoadRec, a.load_at(order[i]), kLoadRec);
    if (++used == kBlock) {
      put_bytes(run, block, sizeof block);
      used = 0;
    }
  }
  put_bytes(run, block, used * kLoadRec);
}

void write_centrifugal(Run& run, const LONG_AUX_CENTRIF& cf) {
  if (run.out_long) {
    put_record(run, cf);
  } else {
    SHORT_AUX_CENTRIF s;
    centrif_long2short(&cf, &s);
    s.len = static_cast<std::int16_t>(wire_size<SHORT_AUX_CENTRIF>());
    put_record(run, s);
  }
  ++run.mhdr.l.flaux;
}

void write_modal(Run& run) {
  LONG_AUX_MODE md;
  md.len = static_cast<std::int32_t>(wire_size<LONG_AUX_MODE>());
  md.id = 2;
  for_fscanf(run, kModalCard, &md.IFPR, &md.IFSS, &md.NITER, &md.RTOL, &md.COFQ, &md.NFO, &md.NSF, &md.SHIFT,
             &md.NORTH);
  check_short_fit(run, md);
  if (run.out_long) {
    put_record(run, md);
  } else {
    SHORT_AUX_MODE s;
    mode_long2short(&md, &s);
    s.len = static_cast<std::int16_t>(wire_size<SHORT_AUX_MODE>());
    put_record(run, s);
  }
}

}  // namespace

void doloads(Run& run) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  LoadArea a = plan_loads(run, h.nlcase);

  bool centrif = false;
  LONG_AUX_CENTRIF cf;
  LoadCard c;
  start_section(run);
  const char key = read_first_card(run, c);
  const bool was_centrif = take_centrifugal(run, c, key, a.nlcase, cf, centrif);
  collect_loads(run, a, c, !was_centrif);
  read_multipliers(run, a);
  set_offsets(a);
  write_cases(run, a);
  write_loads(run, a);
  if (centrif) write_centrifugal(run, cf);
  if (h.ndyn == 1) write_modal(run);

  h.nfmlc = static_cast<std::int32_t>(a.lind);
  if (h.ndyn == 11) {
    h.xref = {};
  } else {
    float x[3] = {};
    for_fscanf(run, kReferenceCard, &x[0], &x[1], &x[2]);
    h.xref = {x[0], x[1], x[2]};
  }
  const std::uint8_t end[8] = {};
  put_bytes(run, end, sizeof end);
  run.lastpos = run.fpin->tell();
  check_unread_lines(run);
  run.fpin.reset();
}

}  // namespace pngen
