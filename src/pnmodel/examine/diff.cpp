// diff: two model files compared record by record, both walked side by
// side on threads of their own, in memory that does not grow with them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pnmodel/examine/fields.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/record_stream.h"

namespace pngen::pnmodel {

namespace {

/// Whole-file equality, a block at a time so that the pages can be handed back.
bool same_file(std::string_view a, std::string_view b, const PassedFn& pa, const PassedFn& pb) {
  // The block loop reads both files at the same offsets, so unequal sizes have to be ruled out
  // first. Two empty files skip the loop and count as equal.
  if (a.size() != b.size()) return false;
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  // A file of 2.5 MiB is compared in blocks of 1, 1 and 0.5 MiB.
  for (std::size_t at = 0; at < a.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, a.size() - at);
    if (std::memcmp(a.data() + at, b.data() + at, n) != 0) return false;
    if (pa) pa(at + n);
    if (pb) pb(at + n);
  }
  return true;
}

// No bounds check here: the caller guarantees that both ranges lie inside their files.
bool same_bytes(std::string_view a, std::size_t ao, std::string_view b, std::size_t bo, std::size_t n) {
  return std::memcmp(a.data() + ao, b.data() + bo, n) == 0;
}

}  // namespace

int diff(std::string_view a, std::string_view b, std::ostream& out, const PassedFn& pa, const PassedFn& pb) {
  // Plain byte equality comes first, so two identical files give 0 even when neither can be read
  // as a model.
  if (same_file(a, b, pa, pb)) {
    out << "identical\n";
    return 0;
  }
  {
    // These models only serve to tell whether each file can be read to its end, and are freed with
    // this block. The hooks see offsets start again from the front here, and once more in the walk
    // below.
    const Model ma = read_model(a, walk_hook(pa)), mb = read_model(b, walk_hook(pb));
    if (!ma.complete) out << "A: cannot be read to its end: " << describe(ma.faults.front()) << "\n";
    if (!mb.complete) out << "B: cannot be read to its end: " << describe(mb.faults.front()) << "\n";
  }
  // Both files walked side by side, record by record.
  RecordStream sa(a), sb(b);
  RecordRef ra, rb;
  std::uint64_t na = 0, nb = 0;
  std::size_t differing = 0, shown = 0;
  bool parted = false;
  for (;;) {
    // Both streams advance before either result is tested, so the counts stay right when one ends:
    // with 5 records against 4, the fifth round leaves na at 5 and nb at 4.
    const bool ha = sa.next(ra), hb = sb.next(rb);
    na += ha ? 1 : 0;
    nb += hb ? 1 : 0;
    if (!ha || !hb) break;
    // The hook gets the start of the record, not its end, because its bytes are still compared and
    // decoded below.
    if (pa) pa(ra.offset);
    if (pb) pb(rb.offset);
    const std::uint64_t k = na - 1;
    // Equal sizes also keep the byte comparisons below inside both records.
    if (std::strcmp(ra.kind->name, rb.kind->name) != 0 || ra.size != rb.size || ra.section != rb.section) {
      out << "record " << k + 1 << ": A has " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset
          << ", B has " << rb.kind->name << " (" << where(rb) << ") at offset " << rb.offset
          << "; the layouts part here\n";
      ++differing;
      parted = true;
      break;
    }
    if (same_bytes(a, ra.offset, b, rb.offset, ra.size)) continue;
    ++differing;
    // The counter runs on past the limit: 13 differing records print 10 and leave shown at 13,
    // hence "3 more" at the end.
    if (shown++ >= 10) continue;
    out << "record " << k + 1 << ": " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset;
    if (rb.offset != ra.offset) out << " / " << rb.offset;
    out << "\n";
    if (std::strcmp(ra.kind->name, "BYTES") == 0) {
      // Bytes that are no record (trailing bytes, an unknown record): where they first differ.
      std::size_t i = 0;
      while (a[ra.offset + i] == b[rb.offset + i]) ++i;
      char at[96];
      std::snprintf(at, sizeof at, "  bytes: first differ at byte %zu of %zu (offset %zu): %02x | %02x\n", i, ra.size,
                    ra.offset + i, static_cast<unsigned char>(a[ra.offset + i]),
                    static_cast<unsigned char>(b[rb.offset + i]));
      out << at;
      continue;
    }
    // Fields are compared by their bytes, not their text, so two NaNs with different bits are
    // listed as "nan | nan".
    const auto fa = fields_of(ra, a), fb = fields_of(rb, b);
    for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i)
      if (!same_bytes(a, ra.offset + fa[i].offset, b, rb.offset + fb[i].offset, fa[i].size))
        out << "  " << fa[i].name << ": " << text_value(fa[i]) << " | " << text_value(fb[i]) << "\n";
  }
  if (!parted) {
    while (sa.next(ra)) ++na;
    while (sb.next(rb)) ++nb;
  }
  if (shown > 10) out << "... " << shown - 10 << " more differing records\n";
  // After a parting the counts cover only part of the files, so they are not compared.
  if (!parted && na != nb) {
    out << "A has " << na << " records, B has " << nb << "\n";
    ++differing;
  }
  if (differing == 0) out << "the files differ only past the last record that could be read\n";
  return 1;
}

}  // namespace pngen::pnmodel
