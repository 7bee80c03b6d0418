// The node section: special-node records first, then one record per node.
#include <cmath>

#include "cards/card_readers.h"
#include "run/console.h"
#include "passes/passes.h"

namespace pngen {

namespace {

constexpr double kDegree = 57.29577951;
constexpr std::uint32_t kSpecialLong = wire_size<LONG_SPECIAL_NODE>();
constexpr std::uint32_t kNodeRec = wire_size<fnodest>();

/// Special-node records gathered in the work buffer as LONG byte images.
struct SlaveArea {
  std::uint8_t* base;
  std::uint32_t cap;  // records gathered before they are written
  std::uint32_t n = 0;
};

void write_slaves(Run& run, SlaveArea& a) {
  if (a.n == 0) return;
  if (run.out_long) {
    put_bytes(run, a.base, std::size_t{a.n} * kSpecialLong);
  } else {
    for (std::uint32_t i = 0; i < a.n; ++i)
      put_variant(run, decode<LONG_SPECIAL_NODE>(a.base + std::size_t{i} * kSpecialLong));
  }
  a.n = 0;
}

/// One record for each code above 1 of the card, written out whenever the area is full.
void gather(Run& run, SlaveArea& a, std::int32_t node, const std::int32_t (&line)[6]) {
  for (int j = 0; j < 6; ++j) {
    if (line[j] <= 1) continue;
    if (!run.out_long && static_cast<std::uint32_t>(run.mhdr.l.nsnodes) >= 65535u) {
      say(run, "\nNumber of special nodes %d inconsistent with short file format\n\n",
          static_cast<int>(run.mhdr.l.nsnodes + 1));
      quit(run, 2);
    }
    LONG_SPECIAL_NODE r{node, line[0], line[1], line[2], line[3], line[4], line[5]};
    encode(r, a.base + std::size_t{a.n} * kSpecialLong);
    ++a.n;
    ++run.mhdr.l.nsnodes;
    if (a.n >= a.cap) write_slaves(run, a);
  }
}

void read_codes(Run& run, std::int32_t& node, std::int32_t (&line)[6]) {
  node = for_getlong(run);
  for (auto& c : line) c = for_getlong(run);
}

}  // namespace

void cylin(fpoint3st* xyz) {
  double r = xyz->x, th = xyz->y / kDegree;
  xyz->x = static_cast<float>(r * std::cos(th));
  xyz->y = static_cast<float>(r * std::sin(th));
}

void sphere(fpoint3st* xyz) {
  double r = xyz->x, th = xyz->y / kDegree, ph = xyz->z / kDegree;
  xyz->x = static_cast<float>(r * std::sin(ph) * std::cos(th));
  xyz->y = static_cast<float>(r * std::sin(ph) * std::sin(th));
  xyz->z = static_cast<float>(r * std::cos(ph));
}

void doslaves(Run& run) {
  if (run.mhdr.l.nnodes > 0 && run.memsize / kSpecialLong < 2) too_big(run);
  reading(run, "node card, special-node pre-pass");
  SlaveArea a{run.membuf, run.memsize / kSpecialLong - 1};
  run.inpln = 2;
  std::int32_t nnodes = run.mhdr.l.nnodes;
  for (std::int32_t k = 0; k < nnodes; ++k) {
    for_newline(run);
    std::int32_t node, line[6];
    read_codes(run, node, line);
    // The rest of the card is read as the node pass reads it, so that both
    // passes take the same lines for each card.
    for (int v = 0; v < 3; ++v) for_skipfloat(run);
    for_skiplong(run);
    for_skipfloat(run);
    gather(run, a, node, line);
  }
  write_slaves(run, a);
}

void donodes(Run& run) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  std::int32_t nnodes = h.nnodes;
  const std::uint64_t fpos = run.fpin->tell();
  run.inpln = 2;

  const std::uint32_t half = run.memsize / 2;
  SlaveArea slaves{run.membuf, 0};
  std::uint8_t* fbptr = run.membuf + (half / 4) * 4;
  std::int64_t bmax = std::min<std::int64_t>(half / kSpecialLong, half / kNodeRec) - 1;
  slaves.cap = static_cast<std::uint32_t>(bmax < 1 ? 1 : bmax);
  std::int64_t nmx = nnodes, ncy = 1;
  bool noslaves = false;

  if (bmax < nnodes) {
    doslaves(run);
    noslaves = true;
    fbptr = run.membuf;
    bmax = run.memsize / kNodeRec - 1;
    if (bmax < 1 && nnodes > 0) too_big(run);
    if (bmax < nnodes) {
      nmx = bmax;
      ncy = (nnodes + nmx - 1) / nmx;
    }
    if (!run.fpin->seek(fpos)) quit(run, 2);
    run.inpln = 2;
  }

  say(run, "** Nodal data input ...\n");
  if (nnodes >= 10) say(run, "   %ld nodes remaining\r", static_cast<long>(nnodes));

  std::int32_t iit = 0;
  if (nnodes > 0) {
    reading(run, "first node card, read ahead for the coordinate system code");
    // The coordinate system code stands on the first card only.
    for_newline(run);
    for (int v = 0; v < 7; ++v) for_skiplong(run);
    for (int v = 0; v < 3; ++v) for_skipfloat(run);
    for_skiplong(run);
    for_skipfloat(run);
    iit = for_getlong(run);
    for_skiplong(run);  // iip
    if (!run.fpin->seek(fpos)) quit(run, 2);
    run.inpln = 2;
  }
  h.idmax = 3;

  std::int32_t remaining = nnodes;
  reading(run, "node card");
  for (std::int64_t cy = 0; cy < ncy; ++cy) {
    std::uint32_t fbinc = 0;
    for (std::int64_t k = 0; k < nmx; ++k) {
      cntdwn(run, remaining);
      for_newline(run);
      std::int32_t node, line[6];
      read_codes(run, node, line);
      fnodest rec;
      rec.ptt.x = static_cast<float>(for_getfloat(run));
      rec.ptt.y = static_cast<float>(for_getfloat(run));
      rec.ptt.z = static_cast<float>(for_getfloat(run));
      for_skiplong(run);
      rec.temp = static_cast<float>(for_getfloat(run));
      for (int j = h.idmax; j < 6; ++j)
        if (line[j] == 0) h.idmax = static_cast<std::int16_t>(j + 1);
      if (iit == 1) cylin(&rec.ptt);
      if (iit == 2) sphere(&rec.ptt);
      std::uint8_t bc = 0;
      for (int j = 0; j < 6; ++j)
        if (line[j] != 0) bc |= static_cast<std::uint8_t>(32 >> j);
      rec.bc = bc;
      rec.flags = 0;
      if (!noslaves) gather(run, slaves, node, line);
      encode(rec, fbptr + std::size_t{fbinc} * kNodeRec);
      ++fbinc;
      --remaining;
    }
    if (!noslaves) write_slaves(run, slaves);
    put_bytes(run, fbptr, std::size_t{fbinc} * kNodeRec);
    if (nmx > remaining) nmx = remaining;
  }

  say(run, "%39s\r", "");
  std::uint32_t special = run.out_long ? kSpecialLong : wire_size<SHORT_SPECIAL_NODE>();
  add_bytes(h.lchoff, static_cast<std::uint32_t>(nnodes) * kNodeRec + static_cast<std::uint32_t>(h.nsnodes) * special);
}

}  // namespace pngen
