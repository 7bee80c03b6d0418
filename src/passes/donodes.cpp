// The node section: special-node records first, then one record per node.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "cards/slips.h"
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

/// A special-node record of a SHORT file holds the node number and the six
/// codes in 16 bits (a code of -1 as its bits): a value beyond them ends the run.
void check_short_node(Run& run, std::int32_t node, const std::int32_t (&line)[6]) {
  static constexpr const char* kNames[] = {"node number",        "x translation code", "y translation code",
                                           "z translation code", "x rotation code",    "y rotation code",
                                           "z rotation code"};
  for (std::size_t k = 0; k < 7; ++k) {
    const std::int32_t v = k == 0 ? node : line[k - 1];
    if (v < -32768 || v > 65535) short_misfit_stop(run, {kNames[k], v, 65535});
  }
}

/// One record for each code above 1 of the card, written out whenever the area is full.
void gather(Run& run, SlaveArea& a, std::int32_t node, const std::int32_t (&line)[6]) {
  for (int j = 0; j < 6; ++j) {
    if (line[j] <= 1) continue;
    if (!run.out_long && static_cast<std::uint32_t>(run.mhdr.l.nsnodes) >= 65535u) {
      say(run, "\nNumber of special nodes %d inconsistent with short file format\n\n",
          static_cast<int>(run.mhdr.l.nsnodes + 1));
      short_limit_hint(run, "special nodes", 65535);
      open_finding(
          run, Severity::error, "short-limit",
          "Number of special nodes " + std::to_string(run.mhdr.l.nsnodes + 1) + " inconsistent with short file format");
      point_value(run, static_cast<std::size_t>(j) + 1);
      quit(run, 2);
    }
    if (!run.out_long) check_short_node(run, node, line);
    LONG_SPECIAL_NODE r{node, line[0], line[1], line[2], line[3], line[4], line[5]};
    encode(r, a.base + std::size_t{a.n} * kSpecialLong);
    ++a.n;
    ++run.mhdr.l.nsnodes;
    if (a.n >= a.cap) write_slaves(run, a);
  }
}

/// The node cards that follow are the NUMNP cards of the master control card.
void count_node_cards(Run& run, const CardLayout& layout) {
  const bool groups = run.mhdr.l.ngroups > 0;
  const CardLayout* next =
      run.in_long ? (groups ? &kControlFree : &kFirstLoadFree) : (groups ? &kControlCard : &kFirstLoadCard);
  count_cards(run, &layout, "NUMNP", run.mhdr.l.nnodes, run.watch.master, run.in_long ? kMasterFree : kMasterCard, 0,
              next);
}

void read_codes(Run& run, std::int32_t& node, std::int32_t (&line)[6]) {
  node = for_getlong(run);
  for (auto& c : line) c = for_getlong(run);
}

/// What one node card gives: values 1 to 12, the coordinates as given.
struct NodeCard {
  std::int32_t node = 0;
  std::int32_t line[6] = {};
  fnodest rec;
};

/// Reads a node card; `as_prepass`: told in the account as the special-node
/// pre-pass reads it, the coordinates and temperature read as not kept.
void read_node_card(Run& run, NodeCard& c, bool as_prepass = false) {
  for_newline(run, as_prepass ? kNodeSlaves : kNodeCard);
  if (run.trace) run.trace->node(run.place.ordinal, run.place.first_line);
  read_codes(run, c.node, c.line);
  double (*const real)(Run&) = as_prepass ? for_takefloat : for_getfloat;
  c.rec.ptt.x = static_cast<float>(real(run));
  c.rec.ptt.y = static_cast<float>(real(run));
  c.rec.ptt.z = static_cast<float>(real(run));
  for_skiplong(run);
  c.rec.temp = static_cast<float>(real(run));
  std::uint8_t bc = 0;
  for (int j = 0; j < 6; ++j)
    if (c.line[j] != 0) bc |= static_cast<std::uint8_t>(32 >> j);
  c.rec.bc = bc;
  c.rec.flags = 0;
}

/// idmax becomes one past the highest rotation that is free at some node.
void raise_idmax(std::int16_t& idmax, const std::int32_t (&line)[6]) {
  for (int j = idmax; j < 6; ++j)
    if (line[j] == 0) idmax = static_cast<std::int16_t>(j + 1);
}

void to_cartesian(std::int32_t iit, fpoint3st& p) {
  if (iit == 1) cylin(&p);
  if (iit == 2) sphere(&p);
}

/// Puts the deck back at the first node card, line counter and all.
void rewind_nodes(Run& run, std::uint64_t fpos) {
  if (!run.fpin->seek(fpos)) quit(run, 2);
  run.inpln = 2;
  start_section(run);
}

/// The coordinate system code of the first node card, read ahead.
std::int32_t read_iit(Run& run, std::uint64_t fpos) {
  for_newline(run, kNodeAhead);
  for (int v = 0; v < 7; ++v) for_skiplong(run);
  for (int v = 0; v < 3; ++v) for_skipfloat(run);
  for_skiplong(run);
  for_skipfloat(run);
  const std::int32_t iit = for_getlong(run);
  for_skiplong(run);  // iip
  rewind_nodes(run, fpos);
  return iit;
}

/// Where the reading of the deck stands, to come back to it.
struct DeckPlace {
  std::uint64_t pos = 0;
  std::int32_t inpln = 0;
  char line[sizeof Run::for_line] = {};
  std::size_t ptr = 0;

  void save(const Run& run) {
    pos = run.fpin->tell();
    inpln = run.inpln;
    std::memcpy(line, run.for_line, sizeof line);
    ptr = run.for_ptr;
  }
  void restore(Run& run) const {
    if (!run.fpin->seek(pos)) quit(run, 2);
    run.inpln = inpln;
    std::memcpy(run.for_line, line, sizeof line);
    run.for_ptr = ptr;
  }
};

/// The node records of a model larger than the work buffer, kept in a
/// scratch file by the one reading of the node cards.
struct Spill {
  std::unique_ptr<ScratchFile> file;
  std::int16_t idmax = 3;
  DeckPlace after;  ///< the deck after the last node card
  /// With --explain, the node cards on lines the account covers: they are
  /// read from the deck once more (from `told_at`), to be told as the second
  /// reading of the node cards tells them; -1 when there are none.
  std::int32_t told_first = -1, told_last = -1;
  DeckPlace told_at;  ///< the deck before card told_first
};

/// Reads every node card once: gathers and writes the special-node records
/// as the pre-pass does, and keeps the node records in `s.file`. The text,
/// warnings and errors are the pre-pass's, since it reads the same values;
/// with --explain the account is the pre-pass's too, and the cards on lines
/// it covers are noted, to be read and told a second time. A scratch file
/// that fails to take the records is dropped and the reading goes on as the
/// pre-pass alone.
void read_once(Run& run, Spill& s) {
  const std::uint32_t work = block_bytes(run);
  if (run.mhdr.l.nnodes > 0 && work / kSpecialLong < 2) too_big(run);
  const std::uint32_t half = work / 2;
  SlaveArea a{run.membuf, std::max<std::uint32_t>(1, half / kSpecialLong - 1)};
  std::uint8_t* nodes = run.membuf + (half / 4) * 4;
  std::uint32_t cap = static_cast<std::uint32_t>(run.membuf + work - nodes) / kNodeRec;
  std::vector<std::uint8_t> aside;
  if (run.explain) {
    // The special-node records are gathered as the pre-pass gathers them,
    // so that the account tells of each of their writes at the same line.
    a.cap = work / kSpecialLong - 1;
    aside.resize(std::size_t{kNodeRec} << 12);
    nodes = aside.data();
    cap = 1 << 12;
  }
  std::uint32_t n = 0;
  auto spill = [&] {
    if (s.file && n > 0 && !s.file->write(nodes, std::size_t{n} * kNodeRec)) s.file.reset();
    n = 0;
  };
  run.inpln = 2;
  start_section(run);
  count_node_cards(run, kNodeCard);
  const std::int32_t nnodes = run.mhdr.l.nnodes;
  DeckPlace before;
  for (std::int32_t k = 0; k < nnodes; ++k) {
    NodeCard c;
    if (run.explain) before.save(run);
    read_node_card(run, c, run.explain);
    if (run.explain && before.inpln < run.explain_to && run.inpln >= run.explain_from) {
      if (s.told_first < 0) s.told_first = k, s.told_at = before;
      s.told_last = k;
    }
    raise_idmax(s.idmax, c.line);
    gather(run, a, c.node, c.line);
    if (!s.file) continue;
    encode(c.rec, nodes + std::size_t{n} * kNodeRec);
    if (++n == cap) spill();
  }
  write_slaves(run, a);
  spill();
  if (s.file && !s.file->rewind()) s.file.reset();
  s.after.save(run);
}

/// Plan of the node-record writing: blocks of `nmx` records at `fbptr`.
struct NodeBlocks {
  std::uint8_t* fbptr;
  std::int64_t nmx, ncy;
};

/// Fills one block of `count` node records from the scratch file, turned
/// Cartesian. @return : false when the file fails to give them.
bool block_from_spill(ScratchFile& f, std::uint8_t* block, std::uint32_t count, std::int32_t iit) {
  if (f.read(block, std::size_t{count} * kNodeRec) != std::size_t{count} * kNodeRec) return false;
  if (iit == 1 || iit == 2) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* p = block + std::size_t{i} * kNodeRec;
      fnodest rec = decode<fnodest>(p);
      to_cartesian(iit, rec.ptt);
      encode(rec, p);
    }
  }
  return true;
}

/// Writes the node records block by block with the running count: read from
/// the deck (gathering the special-node records too unless `noslaves`), or
/// taken from the spill when there is one, but for the cards it notes as
/// told, which are read from the deck again. A spill that fails to give its
/// records is dropped, and the cards read once more from the first.
void write_nodes(Run& run, const NodeBlocks& b, std::int32_t iit, bool noslaves, SlaveArea& slaves,
                 std::unique_ptr<ScratchFile>& spill, const Spill& told) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  const std::int32_t nnodes = h.nnodes;
  std::int32_t remaining = nnodes;
  std::int64_t nmx = b.nmx;
  if (!spill) count_node_cards(run, kNodeCard);
  DeckPlace first;  // the deck at the first node card
  if (spill && told.told_first >= 0) first.save(run);
  std::int32_t told_end = -1;  // cards told so far from the deck, once the spill is in use
  for (std::int64_t cy = 0; cy < b.ncy; ++cy) {
    const auto count = static_cast<std::uint32_t>(nmx);
    if (spill && !block_from_spill(*spill, b.fbptr, count, iit)) {
      spill.reset();
      if (told_end >= 0) {
        // Back to the first card; the cards told already are not told again.
        first.restore(run);
        start_section(run);
      }
      NodeCard c;
      for (std::int32_t k = 0; k < nnodes - remaining; ++k) {
        const bool explain = run.explain;
        if (k <= told_end) run.explain = false;
        read_node_card(run, c);
        run.explain = explain;
      }
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      cntdwn(run, remaining);
      const std::int32_t card = nnodes - remaining;
      --remaining;
      if (spill && (card < told.told_first || card > told.told_last)) continue;
      if (spill && card == told.told_first) {
        // As the second reading stands at this card: the deck, and the node cards counted.
        told.told_at.restore(run);
        run.place.counts.assign(1, {&kNodeCard, card});
      }
      if (spill) told_end = card;
      NodeCard c;
      read_node_card(run, c);
      raise_idmax(h.idmax, c.line);
      to_cartesian(iit, c.rec.ptt);
      if (!noslaves) gather(run, slaves, c.node, c.line);
      encode(c.rec, b.fbptr + std::size_t{k} * kNodeRec);
    }
    if (!noslaves) write_slaves(run, slaves);
    put_bytes(run, b.fbptr, std::size_t{count} * kNodeRec);
    if (nmx > remaining) nmx = remaining;
  }
}

/// The one reading of a node section that the buffer holds, as write_nodes
/// does it, with the node records waiting in `file` instead of the buffer:
/// blocks of `work` bytes at most are filled. A file that fails to take or
/// give them back is dropped and the node cards read once more for them.
void write_nodes_aside(Run& run, std::int32_t iit, std::uint32_t work, ScratchFile& file, std::uint64_t fpos) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  const std::int32_t nnodes = h.nnodes;
  const std::uint32_t half = work / 2;
  SlaveArea slaves{run.membuf, std::max<std::uint32_t>(1, half / kSpecialLong - 1)};
  std::uint8_t* const block = run.membuf + (half / 4) * 4;
  const std::uint32_t cap = static_cast<std::uint32_t>(run.membuf + work - block) / kNodeRec;
  bool kept = true;
  std::uint32_t n = 0;
  count_node_cards(run, kNodeCard);
  for (std::int32_t remaining = nnodes; remaining > 0;) {
    cntdwn(run, remaining);
    --remaining;
    NodeCard c;
    read_node_card(run, c);
    raise_idmax(h.idmax, c.line);
    to_cartesian(iit, c.rec.ptt);
    gather(run, slaves, c.node, c.line);
    encode(c.rec, block + std::size_t{n} * kNodeRec);
    if (++n == cap || remaining == 0) {
      kept = kept && file.write(block, std::size_t{n} * kNodeRec);
      n = 0;
    }
  }
  write_slaves(run, slaves);
  std::int32_t written = 0;
  if (kept && file.rewind()) {
    while (written < nnodes) {
      const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(cap, nnodes - written));
      if (file.read(block, std::size_t{count} * kNodeRec) != std::size_t{count} * kNodeRec) break;
      put_bytes(run, block, std::size_t{count} * kNodeRec);
      written += static_cast<std::int32_t>(count);
    }
  }
  if (written == nnodes) return;
  // The rest of the records from the cards, read again: whatever they had to
  // say was said in the first reading.
  DeckPlace after;
  after.save(run);
  rewind_nodes(run, fpos);
  NodeCard c;
  for (std::int32_t k = 0; k < written; ++k) read_node_card(run, c);
  while (written < nnodes) {
    const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(cap, nnodes - written));
    for (std::uint32_t i = 0; i < count; ++i) {
      read_node_card(run, c);
      to_cartesian(iit, c.rec.ptt);
      encode(c.rec, block + std::size_t{i} * kNodeRec);
    }
    put_bytes(run, block, std::size_t{count} * kNodeRec);
    written += static_cast<std::int32_t>(count);
  }
  after.restore(run);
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
  const std::uint32_t work = block_bytes(run);
  if (run.mhdr.l.nnodes > 0 && work / kSpecialLong < 2) too_big(run);
  SlaveArea a{run.membuf, work / kSpecialLong - 1};
  run.inpln = 2;
  start_section(run);
  count_node_cards(run, kNodeSlaves);
  std::int32_t nnodes = run.mhdr.l.nnodes;
  for (std::int32_t k = 0; k < nnodes; ++k) {
    for_newline(run, kNodeSlaves);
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
  const std::int32_t nnodes = h.nnodes;
  const std::uint64_t fpos = run.fpin->tell();
  run.inpln = 2;
  start_section(run);

  // The node section is held in the buffer when it fits: its special-node
  // records gathered in the first half, its node records in the second.
  auto hold = [&](std::uint32_t bytes, NodeBlocks& blocks, SlaveArea& area) {
    const std::uint32_t half = bytes / 2;
    blocks = {run.membuf + (half / 4) * 4, nnodes, 1};
    const std::int64_t most = std::min<std::int64_t>(half / kSpecialLong, half / kNodeRec) - 1;
    area = {run.membuf, static_cast<std::uint32_t>(most < 1 ? 1 : most)};
    return most;
  };
  const std::uint32_t work = block_bytes(run);
  SlaveArea slaves{run.membuf, 0};
  NodeBlocks b{};
  std::int64_t bmax = hold(run.memsize, b, slaves);
  bool noslaves = false;
  Spill spill;
  std::unique_ptr<ScratchFile> aside;

  if (bmax >= nnodes && work < run.memsize) {
    // A large buffer holds the node section, which is then read once; the
    // node records wait in a scratch file rather than fill the buffer.
    NodeBlocks w{};
    SlaveArea wa{run.membuf, 0};
    if (hold(work, w, wa) < nnodes) aside = run.sys.open_scratch(run.fname);
  }
  if (bmax < nnodes) {
    // The buffer cannot hold the node section: the special-node records are
    // written first, and the node records kept on disk until they follow.
    spill.file = run.sys.open_scratch(run.fname);
    if (spill.file)
      read_once(run, spill);
    else
      doslaves(run);
    noslaves = true;
    b.fbptr = run.membuf;
    bmax = work / kNodeRec - 1;
    if (bmax < 1 && nnodes > 0) too_big(run);
    if (bmax < nnodes) {
      b.nmx = bmax;
      b.ncy = (nnodes + b.nmx - 1) / b.nmx;
    }
    rewind_nodes(run, fpos);
  }

  say(run, "** Nodal data input ...\n");
  if (nnodes >= 10) say(run, "   %ld nodes remaining\r", static_cast<long>(nnodes));

  std::int32_t iit = 0;
  if (nnodes > 0) iit = read_iit(run, fpos);
  h.idmax = 3;
  if (spill.file) h.idmax = spill.idmax;

  const bool spilled = spill.file != nullptr;
  if (aside)
    write_nodes_aside(run, iit, work, *aside, fpos);
  else
    write_nodes(run, b, iit, noslaves, slaves, spill.file, spill);
  if (spilled && spill.file) spill.after.restore(run);

  say(run, "%39s\r", "");
  std::uint32_t special = run.out_long ? kSpecialLong : wire_size<SHORT_SPECIAL_NODE>();
  add_bytes(h.lchoff, static_cast<std::uint32_t>(nnodes) * kNodeRec + static_cast<std::uint32_t>(h.nsnodes) * special);
}

}  // namespace pngen
