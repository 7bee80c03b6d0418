// The load section: load cases, nodal forces and moments grouped by load
// case, the auxiliary records and the end record.
#include <cctype>
#include <cstring>

#include "cards/card_readers.h"
#include "run/console.h"
#include "passes/passes.h"

namespace pngen {

namespace {

constexpr std::uint32_t kCaseRec = wire_size<LONG_FLCASE>();
constexpr std::uint32_t kLoadRec = wire_size<LONG_LCFM>();

struct LoadCard {
  std::int32_t node = 0;
  std::int16_t lc = 0;
  float v[6] = {};
};

void read_load_card(Run& run, LoadCard& c) {
  c = LoadCard{};
  if (run.in_long) {
    char text[81];
    read_free_card(run, text);
    FreeScan(text).ld(c.node).hd(c.lc).f(c.v[0]).f(c.v[1]).f(c.v[2]).f(c.v[3]).f(c.v[4]).f(c.v[5]);
  } else {
    for_fscanf(run, "I5 i5 6f10", &c.node, &c.lc, &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4], &c.v[5]);
  }
}

/// Reads the first load card, which may be the centrifugal card.
/// @return : the key letter, or 0 for an ordinary load card.
char read_first_card(Run& run, LoadCard& c) {
  c = LoadCard{};
  char word[81] = {};
  char key = 0;
  if (run.in_long) {
    char text[81];
    read_free_card(run, text);
    FreeScan(text).s(word).hd(c.lc).f(c.v[0]).f(c.v[1]).f(c.v[2]).f(c.v[3]).f(c.v[4]).f(c.v[5]);
    key = word[0];
  } else {
    for_fscanf(run, "A5 i5 6f10", Target::string(word), &c.lc, &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4], &c.v[5]);
    key = std::strlen(word) == 5 ? word[4] : 0;
  }
  char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (k == 'X' || k == 'Y' || k == 'Z') return k;
  c.node = card_atol(word);
  return 0;
}

void lc_error(Run& run) {
  say(run, "!! Error in L.C. number at line #%ld, data ignored.\n", static_cast<long>(run.inpln));
}

}  // namespace

void doloads(Run& run) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  const std::int32_t nlcase = h.nlcase;
  const std::int32_t nnodes = h.nnodes;
  const std::int16_t ndyn = h.ndyn;

  const std::int64_t case_bytes = std::int64_t{nlcase} * kCaseRec;
  const std::int64_t lmax = (std::int64_t{run.memsize} - case_bytes) / 30 - 1;
  std::uint8_t* const flcase = run.membuf;
  std::uint8_t* const lcfm = run.membuf + (case_bytes > 0 ? case_bytes : 0);
  std::int64_t lind = 0;

  say(run, "** Reading nodal loads/masses ...\n");
  // The load-case records live at the start of the work buffer.
  if (case_bytes > run.memsize) too_big(run);
  std::memset(flcase, 0, static_cast<std::size_t>(case_bytes));
  // Loads are kept as their records, with the load-case numbers behind them.
  std::uint8_t* const lcar = lcfm + (lmax > 0 ? lmax : 0) * kLoadRec;

  auto cases = [&](std::int32_t l) { return flcase + std::size_t(l - 1) * kCaseRec; };
  auto add_to_case = [&](std::int32_t l) {
    LONG_FLCASE r = decode<LONG_FLCASE>(cases(l));
    ++r.number;
    encode(r, cases(l));
  };

  bool centrif = false;
  LONG_AUX_CENTRIF cf;
  LoadCard c;
  reading(run, "first load card (centrifugal card or nodal load)");
  char key = read_first_card(run, c);
  reading(run, "nodal load card");
  bool have = true;  // c holds a card not yet checked
  if (key) {
    have = false;
    if (c.lc < 0 || c.lc > nlcase) {
      lc_error(run);
    } else {
      centrif = true;
      cf.len = 32;
      cf.id = 1;
      cf.lcase = c.lc;
      cf.axis = key - 'X' + 1;
      cf.rpm = c.v[0];
      cf.ptt = {c.v[1], c.v[2], c.v[3]};
    }
  }
  for (;;) {
    if (!have) read_load_card(run, c);
    have = false;
    if (ndyn == 1 && c.lc == 0) c.lc = 2;
    if (c.node < 0 || c.node > nnodes) {
      say(run, "!! Error in node number at line #%ld, data ignored.\n", static_cast<long>(run.inpln));
      continue;
    }
    if (c.lc < 0 || c.lc > nlcase) {
      lc_error(run);
      continue;
    }
    if (c.node == 0) break;
    if (c.lc == 0) {
      lc_error(run);
      continue;
    }
    if (lind >= lmax) too_big(run);
    if (!run.out_long && lind >= 65535) {
      // Only a large work buffer holds this many; a SHORT file counts them in 16 bits.
      say(run, "\nNumber of %s %d inconsistent with short file format\n\n", "nodal loads", static_cast<int>(lind + 1));
      quit(run, 2);
    }
    LONG_LCFM r{c.node, {c.v[0], c.v[1], c.v[2]}, {c.v[3], c.v[4], c.v[5]}};
    encode(r, lcfm + std::size_t(lind) * kLoadRec);
    put_le16(lcar + std::size_t(lind) * 2, static_cast<std::uint16_t>(c.lc));
    add_to_case(c.lc);
    ++lind;
  }

  const std::int32_t ncards = ndyn == 0 ? nlcase : 1;
  reading(run, "load-case multiplier card");
  for (std::int32_t l = 1; l <= ncards; ++l) {
    factor4 elm{};
    for_fscanf(run, "*4f10", std::span<float>(elm));
    if (l <= nlcase) {
      LONG_FLCASE r = decode<LONG_FLCASE>(cases(l));
      r.elm = elm;
      encode(r, cases(l));
    }
  }
  for (std::int32_t l = 2; l <= nlcase; ++l) {
    LONG_FLCASE prev = decode<LONG_FLCASE>(cases(l - 1));
    LONG_FLCASE r = decode<LONG_FLCASE>(cases(l));
    r.offset = prev.offset + prev.number;
    r.flags = 0;
    encode(r, cases(l));
  }

  if (run.out_long) {
    put_bytes(run, flcase, static_cast<std::size_t>(case_bytes));
  } else {
    for (std::int32_t l = 1; l <= nlcase; ++l) put_variant(run, decode<LONG_FLCASE>(cases(l)));
  }

  // Each load case's loads in input order: a scan per case when few cases,
  // otherwise by the offsets of the load cases.
  for (std::int32_t l = 1; l <= nlcase; ++l) {
    LONG_FLCASE r = decode<LONG_FLCASE>(cases(l));
    std::int32_t left = r.number;
    for (std::int64_t k = 0; k < lind && left > 0; ++k) {
      if (static_cast<std::int16_t>(get_le16(lcar + std::size_t(k) * 2)) != l) continue;
      --left;
      const std::uint8_t* p = lcfm + std::size_t(k) * kLoadRec;
      if (run.out_long)
        put_bytes(run, p, kLoadRec);
      else
        put_variant(run, decode<LONG_LCFM>(p));
    }
  }

  if (centrif) {
    if (run.out_long) {
      put_record(run, cf);
    } else {
      SHORT_AUX_CENTRIF s;
      centrif_long2short(&cf, &s);
      s.len = 24;
      put_record(run, s);
    }
    ++h.flaux;
  }

  if (ndyn == 1) {
    reading(run, "modal control card");
    LONG_AUX_MODE md;
    md.len = 44;
    md.id = 2;
    for_fscanf(run, "3I5 2f10 2I5 f10 I5", &md.IFPR, &md.IFSS, &md.NITER, &md.RTOL, &md.COFQ, &md.NFO, &md.NSF,
               &md.SHIFT, &md.NORTH);
    if (run.out_long) {
      put_record(run, md);
    } else {
      SHORT_AUX_MODE s;
      mode_long2short(&md, &s);
      s.len = 28;
      put_record(run, s);
    }
  }

  h.nfmlc = static_cast<std::int32_t>(lind);
  if (ndyn == 11) {
    h.xref = {};
  } else {
    reading(run, "reference point card");
    float x[3] = {};
    for_fscanf(run, "3f10", &x[0], &x[1], &x[2]);
    h.xref = {x[0], x[1], x[2]};
  }
  const std::uint8_t end[8] = {};
  put_bytes(run, end, sizeof end);
  run.lastpos = run.fpin->tell();
  run.fpin.reset();
}

}  // namespace pngen
