// Card layouts, tables and element records of the line element types: truss
// (1), beam (2), 21-node brick (8), stiffness matrix (10), pipe (12), rigid
// element (13) and gap (14).
#include <algorithm>
#include <cctype>
#include <vector>

#include "passes/element_cards.h"

namespace pngen {

// Turns a release code, written as decimal digits, into a bit mask in which digit d sets bit d
// only when it is 1. For 101001, the digits at 10^5, 10^3 and 10^0 give 32 + 8 + 1 = 41. A
// negative code gives negative quotients, so it sets no bit.
std::int8_t endrel(std::int32_t ier) {
  if (ier == 0) return 0;
  std::int32_t mask = 0;
  std::int32_t p = 1000000;
  // Digit d (10^d) gives bit d; everything above the sixth digit counts as one.
  for (int d = 6; d >= 0; --d, p /= 10) {
    const std::int32_t q = ier / p;
    // A digit of 2 to 9 sets no bit, but it is still subtracted below so that the next lower digit
    // comes out clean.
    if (q == 1) mask |= 1 << d;
    ier -= q * p;
  }
  // Bits 0 to 6 make at most 127, which fits the signed byte.
  return static_cast<std::int8_t>(mask);
}

/// Case-blind comparison of a card text with a code.
static bool same_text(const char* text, const char* code) {
  // Stops at the end of the shorter text. The test after the loop then demands that both have
  // ended, so "c" does not match "cl".
  for (; *text && *code; ++text, ++code)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*code)))
      return false;
  return *text == *code;
}

/// Passes over `n` lines of the deck.
static void pass_lines(Run& run, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) for_newline(run, kPassedOver);
}

static float grav(const GroupCards& c) { return c.run.mhdr.l.grav; }

void truss_materials(GroupCards& c) {
  // The counted call comes before the first material card is read and names the card kind that
  // follows the materials, here the factor rows.
  c.counted(kTrussMaterial, "the material count", c.nmat, 2, kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    c.need(4);
    float e = 0, alpha = 0, ro = 0, area = 0, wt = 0;
    // The first field has no target, so a material's place in the table follows from card order
    // and not from a number on the card.
    for_fscanf(c.run, kTrussMaterial, nullptr, &e, &alpha, &ro, &area, &wt);
    wtms(c.run, wt, ro, grav(c));
    // truss_tables takes these four values back in the same order, so a change here needs the same
    // change there. The mass density ro goes to wtms but is not stored.
    c.put(e), c.put(alpha), c.put(wt), c.put(area);
  }
  for (int row = 1; row <= 4; ++row) c.factor_row(row);
}

/// The number stored for a coded entry of a beam group, 0 for none of the codes.
static int coded_entry_number(const char* code) {
  // The position plus one is the number stored, so "cl" gives 1 and "tl" gives 5. The order
  // matters: beam_materials reads a second card for numbers 4 and 5, "dl" and "tl".
  static constexpr const char* codes[] = {"cl", "cm", "tn", "dl", "tl"};
  for (int k = 0; k < 5; ++k)
    if (same_text(code, codes[k])) return k + 1;
  return 0;
}

// Reads materials, cross-sections, factor rows, vectors and coded entries, in deck order.
// beam_tables walks the stored values by running index, so it depends on the same order and on
// fixed value counts per entry.
void beam_materials(GroupCards& c) {
  Run& run = c.run;
  const auto nsect = static_cast<std::uint32_t>(c.npar(2));
  // The card kind after the materials depends on the group: sections if npar[2] is above zero,
  // else the factor rows.
  c.counted(kBeamMaterial, "the material count", c.nmat, 4, nsect > 0 ? kBeamSection : kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    // Seven values are kept: two from eg, the weight density and four from at.
    c.need(7);
    float eg[2] = {}, ro = 0, wt = 0, at[4] = {};
    for_fscanf(run, kBeamMaterial, nullptr, std::span<float>(eg), &ro, &wt, std::span<float>(at));
    wtms(run, wt, ro, grav(c));
    c.put(eg[0]), c.put(eg[1]), c.put(wt);
    for (float v : at) c.put(v);
  }
  c.counted(kBeamSection, "the cross-section count", static_cast<std::int32_t>(nsect), 2, kFactorRow);
  for (std::uint32_t s = 0; s < nsect; ++s) {
    // Six values from v and two from z are stored. The alternatives in alt take no room of their
    // own, because they replace z when selected.
    c.need(8);
    float v[6] = {}, z[2] = {}, alt[2] = {};
    char sel[3] = {};
    for_fscanf(run, kBeamSection, nullptr, std::span<float>(v), std::span<float>(z), std::span<float>(alt),
               Target::string(sel));
    // "A" in either selector column takes the alternative Z2, Z3; the reader
    // drops the trailing blank of "A ".
    if (same_text(sel, " A") || same_text(sel, "A")) z[0] = alt[0], z[1] = alt[1];
    for (float x : v) c.put(x);
    c.put(z[0]), c.put(z[1]);
  }
  for (int row = 1; row <= 3; ++row) c.factor_row(row);
  const auto nvec = static_cast<std::uint32_t>(c.npar(3));
  for (std::uint32_t k = 0; k < nvec; ++k) {
    // Two cards of six reals make one entry, which beam_tables splits into four points of x, y and
    // z.
    c.need(12);
    float v[12] = {};
    for_fscanf(run, kBeamVector, nullptr, std::span<float>(v, 6));
    for_fscanf(run, kBeamVector2, std::span<float>(v + 6, 6));
    for (float x : v) c.put(x);
  }
  const auto ncoded = static_cast<std::uint32_t>(c.npar(5));
  for (std::uint32_t k = 0; k < ncoded; ++k) {
    // An entry takes nine places whatever its code: the number and eight reals. Codes 1 to 3 have
    // no second card, so the last four stay zero and the fixed step of beam_tables still holds.
    c.need(9);
    char code[3] = {};
    float v[8] = {};
    for_fscanf(run, kBeamCoded, nullptr, Target::string(code), std::span<float>(v, 4));
    const int number = coded_entry_number(code);
    if (number == 0) input_error_at(run, 1, "Unknown coded entry code [%s]", code);
    if (number >= 4) for_fscanf(run, kBeamCoded2, std::span<float>(v + 4, 4));
    // The material-data area holds floats, so the code number is stored as one and turned back by
    // to16 in beam_tables.
    c.put(static_cast<float>(number));
    for (float x : v) c.put(x);
  }
}

// Keeps no values of its own: it checks the counts on each element's header card and passes over
// the lines behind it. Type 10 has no table or element routine, so this leaves the deck past the
// group's matrices.
void stiffness_materials(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = run.ghdr.l.nele;
  for (std::int32_t e = 0; e < nele; ++e) {
    std::int32_t nnode = 0, nd = 0;
    for_fscanf(run, kStiffnessCard, &nnode, &nd);
    c.nonnegative("nnode", nnode, 0);
    c.nonnegative("nd", nd, 1);
    pass_lines(run, nnode);
    // Lower triangle of nd rows, row j holding j + 1 values at six a line.
    // The sum of (j + 6) / 6 over j < nd is the sum of t / 6 over t <= nd + 5.
    const std::int64_t last = std::int64_t{nd} + 5, q = last / 6, r = last % 6;
    // Closed form of that sum. For nd = 8, six rows take one line and two rows take two, 10 lines;
    // here last = 13, q = 2, r = 1 gives 3 * 2 * 1 + 2 * 2 = 10. The count grows with the square
    // of nd, hence 64 bits.
    pass_lines(run, 3 * q * (q - 1) + q * (r + 1));
  }
}

void pipe_materials(GroupCards& c) {
  Run& run = c.run;
  const auto nblocks = static_cast<std::uint32_t>(c.npar(2));
  for (std::uint32_t b = 0; b < nblocks; ++b) {
    std::int32_t ntc = 0;
    for_fscanf(run, kPipeBlock, nullptr, &ntc);
    c.nonnegative("ntc", ntc, 1);
    // The block card gives ntc, the number of lines to pass over behind it. The check above keeps
    // it at 1 or more.
    pass_lines(run, ntc);
  }
  const auto nsect = static_cast<std::uint32_t>(c.npar(4));
  for (std::uint32_t s = 0; s < nsect; ++s)
    for_fscanf(run, kPipeSection, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const std::int32_t p5 = c.npar(5);
  // This is p5 / 10 rounded up: 10 gives one line, 11 gives two. With p5 at 1 or less no line is
  // passed over.
  if (p5 > 1) pass_lines(run, (p5 - 1) / 10 + 1);
  for (int row = 1; row <= 5; ++row) c.factor_row(row);
}

// Stores a pair of counts per element through irig_put and appends the node numbers of all
// elements to ia2, end to end. rigid_elements has no card of its own to read and works from these
// two stores.
void rigid_materials(GroupCards& c) {
  Run& run = c.run;
  std::vector<std::int32_t>& ia2 = run.group.ia2;
  const std::int32_t nele = run.ghdr.l.nele;
  for (std::int32_t e = 0; e < nele; ++e) {
    std::int16_t head[2] = {};
    // The target is 16 bits wide, so a larger count would not show in head. The range test below
    // therefore looks at the whole field.
    for_fscanf(run, kRigidCard, std::span<std::int16_t>(head));
    // The node count is 16-bit in both variants.
    if (const std::int32_t count = field_whole(run, 1); count < -32768 || count > 32767)
      value_too_wide(run, 1, count, 16);
    const std::int16_t nd = head[1];
    if (nd < 1) input_error_at(run, 1, "Rigid element node count %d below 1", static_cast<int>(nd));
    const auto ue = static_cast<std::uint32_t>(e);
    // Entry 2e holds the number of secondary nodes and entry 2e + 1 the number of all nodes. An
    // element 0 with 5 nodes stores 4 and 5.
    c.irig_put(2 * ue, static_cast<std::int16_t>(nd - 1));
    c.irig_put(2 * ue + 1, nd);
    // Counts link records: rigid_elements writes one for each node after the first.
    c.nrgel += nd - 1;
    // The sum is made in 64 bits so that it cannot wrap before it is compared with imax.
    if (std::uint64_t{c.im2} + static_cast<std::uint64_t>(nd) > c.imax) {
      say(run, " ### Dimension exceeded for RIGID elements at line # %ld\n", static_cast<long>(run.inpln));
      open_finding(run, Severity::error, "too-big", "Dimension exceeded for RIGID elements");
      point_value(run, 1);
      quit(run, 2);
    }
    // A line carries up to 14 nodes, so 30 nodes take three lines of 14, 14 and 2. Only the first
    // nred values of a line are checked and stored.
    for (std::int32_t missing = nd; missing > 0;) {
      std::int32_t line[14] = {};
      for_fscanf(run, kRigidNodes, std::span<std::int32_t>(line));
      const std::int32_t nred = std::min<std::int32_t>(14, missing);
      // The link records of a SHORT file hold node numbers in 16 bits.
      for (std::int32_t k = 0; k < nred && !run.out_long; ++k)
        if (line[k] < -32768 || line[k] > 65535)
          short_misfit_stop(run, {"node " + std::to_string(k + 1), line[k], 65535});
      ia2.insert(ia2.end(), line, line + nred);
      c.im2 += static_cast<std::uint32_t>(nred);
      missing -= nred;
    }
  }
}

void gap_materials(GroupCards& c) {
  c.counted(kGapMaterial, "the material count", c.nmat, 2, kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    float stiff = 0;
    for_fscanf(c.run, kGapMaterial, nullptr, &stiff);
    // Stored by material index and not through put, so gap_tables reads it back with the same
    // index and leaves jm alone.
    c.awt_put(static_cast<std::uint32_t>(m), stiff);
  }
  for (int row = 1; row <= 4; ++row) c.factor_row(row);
}

/// Takes the next value of the material-data area.
static float next(GroupCards& c) { return c.amat(c.jm++); }

// One statement per coordinate fixes the order x, y, z. As arguments of a single call, the reads
// could run in another order.
static fpoint3st next_point(GroupCards& c) {
  fpoint3st p;
  p.x = next(c);
  p.y = next(c);
  p.z = next(c);
  return p;
}

void truss_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY1_MAT r;
    r.E = next(c), r.Alpha = next(c), r.Wden = next(c), r.Area = next(c);
    c.write(r);
  }
}

void beam_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY2_MAT r;
    r.E = next(c), r.GN = next(c), r.Wden = next(c);
    r.Alpha1 = next(c), r.Alpha2 = next(c), r.Alpha3 = next(c), r.Tref = next(c);
    c.write(r);
  }
  const auto nsect = static_cast<std::uint32_t>(c.npar(2));
  for (std::uint32_t s = 0; s < nsect; ++s) {
    TY2_GR1 r;
    r.A1 = next(c), r.S2 = next(c), r.S3 = next(c), r.T1 = next(c);
    r.I2 = next(c), r.I3 = next(c), r.Z2 = next(c), r.Z3 = next(c);
    c.write(r);
  }
  const auto nvec = static_cast<std::uint32_t>(c.npar(3));
  for (std::uint32_t k = 0; k < nvec; ++k) {
    TY2_GR2 r;
    r.fiptt = next_point(c);
    r.miptt = next_point(c);
    r.fjptt = next_point(c);
    r.mjptt = next_point(c);
    c.write(r);
  }
  const auto ncoded = static_cast<std::uint32_t>(c.npar(5));
  for (std::uint32_t k = 0; k < ncoded; ++k) {
    TY2_GR3 r;
    // The first of the nine values is the code number, the other eight fill STIL. All nine must be
    // taken to reach the next entry.
    r.NCL = GroupCards::to16(next(c));
    for (float& v : r.STIL) v = next(c);
    c.write(r);
  }
}

void gap_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY14_MAT r;
    r.Stiff = c.awt(static_cast<std::uint32_t>(m));
    c.write(r);
  }
}

void truss_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY1_PROP>(run, nele, 0, [&run](LONG_TY1_PROP& r) {
    for_newline(run, kTrussElement);
    // Fields are taken strictly in card order, so an unwanted one must still be skipped or the
    // reads after it would shift.
    skip_real(run);
    r.i = get_i32(run);
    r.j = get_i32(run);
    r.Matid = get_i16(run);
    r.Tref = get_f(run);
  });
}

void beam_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY2_PROP>(run, nele, 0, [&run](LONG_TY2_PROP& r) {
    for_newline(run, kBeamElement);
    skip_int(run);
    r.i = get_i32(run);
    r.j = get_i32(run);
    r.k = get_i32(run);
    r.Matid = get_i16(run);
    r.Areaid = get_i16(run);
    for (auto& v : r.ilc) v = get_i16(run);
    r.irel = endrel(get_i32(run));
    r.jrel = endrel(get_i32(run));
    skip_int(run);
    // A flag of 1 announces a further card with the two end vectors. Its line must be read here,
    // before the next element's card.
    if (get_i32(run) == 1) {
      for_newline(run, kBeamEndVectors);
      r.idptt.x = get_f(run), r.idptt.y = get_f(run), r.idptt.z = get_f(run);
      r.jdptt.x = get_f(run), r.jdptt.y = get_f(run), r.jdptt.z = get_f(run);
    }
  });
}

// Writes no records. The cards are read to bring the deck past the group, including the second
// line that a 'B' element has.
void pipe_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  for (std::int32_t e = 0; e < nele; ++e) {
    cntdwn(run, nele - e);
    char tc = 0;
    for_fscanf(run, kPipeElement, &tc);
    if (tc == 'B' || tc == 'b') for_newline(run, kPipeSecondLine);
  }
}

void rigid_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  const std::vector<std::int32_t>& ia2 = run.group.ia2;
  auto irig = [&run](std::uint32_t i) {
    // Entry i fills bytes 2i and 2i + 1, so 2i + 2 bytes must exist; entry 3 needs 8. The test is
    // done in 64 bits to avoid wrapping.
    if (std::uint64_t{2} * i + 2 > run.memsize) too_big(run);
    return static_cast<std::int16_t>(get_le16(run.membuf + 2 * i));
  };
  // For a traced run: the line of each element's rigid element card, read by the material pass.
  std::vector<std::int32_t> cards;
  if (run.trace)
    for (const DeckTrace::Line& l : run.trace->lines)
      if (l.layout == &kRigidCard && l.group == run.place.group && !l.part) cards.push_back(l.first_line);
  // Runs on through ia2 across elements, so each element must use up exactly its nd nodes.
  std::size_t next = 0;
  for (std::int32_t e = 1; e <= nele; ++e) {
    cntdwn(run, nele - e);
    const auto ue = static_cast<std::uint32_t>(e - 1);
    const std::int16_t nn = irig(2 * ue);
    const std::int16_t nd = irig(2 * ue + 1);
    // The material pass stored exactly nd node numbers for the element.
    if (nd < 1 || next + static_cast<std::size_t>(nd) > ia2.size()) too_big(run);
    LONG_TY13_PROP r;
    // The first node is shared by all records of the element. Nodes 10, 11, 12, 13 give three
    // records, 10-11, 10-12 and 10-13, each with nn = 3. A single node gives no record.
    r.pri = ia2[next++];
    r.nb = e;
    r.nn = nn;
    for (std::int16_t k = 1; k < nd; ++k) {
      r.sec = ia2[next++];
      put_variant(run, r);
      // The trace gets one entry per record written, so an element's card line repeats for each of
      // its links. Without a known card the entry is 0.
      if (run.trace && !run.trace->groups.empty())
        run.trace->groups.back().elements.push_back(ue < cards.size() ? cards[ue] : 0);
    }
  }
}

void gap_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele, n1 = c.n1;
  const std::int16_t nmat = c.nmat;
  block_scheme<LONG_TY14_PROP>(run, nele, static_cast<std::uint32_t>(n1), [&run, nmat](LONG_TY14_PROP& r) {
    for_newline(run, kGapElement);
    skip_real(run);
    r.i = get_i32(run);
    r.j = get_i32(run);
    r.Matid = get_i16(run);
    skip_real(run);
    // Must come before the lookup, because Matid picks the place in memory: material 3 reads the
    // float at byte 8.
    if (r.Matid < 1 || r.Matid > nmat)
      input_error_at(run, 3, "Material number %d out of range 1 to %d", static_cast<int>(r.Matid),
                     static_cast<int>(nmat));
    // The stiffness table lies in front of the block.
    r.Stiff = get_lef(run.membuf + 4 * static_cast<std::uint32_t>(r.Matid - 1));
    r.Icode = get_i16(run);
  });
}

}  // namespace pngen
