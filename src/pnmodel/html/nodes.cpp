// The nodes and loads of the page: the node records and their bounding
// boxes (of all nodes, and of those the elements are made of), the nodes that
// only orient elements, the restrained nodes the page shows, and each load at
// its node.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pnmodel/html/page_data.h"

namespace pngen::pnmodel::page {

void gather_nodes(PageData& d) {
  // Done with the element records: their pages are given back (the page reads a few again).
  d.release_records();
  const std::int64_t nn = d.nn;
  d.bcmask = d.m.hdr.bcmask & 63;
  for (std::int64_t i = 1; i <= nn; ++i) {
    const fnodest r = d.node(i);
    const float c[3] = {r.ptt.x, r.ptt.y, r.ptt.z};
    const bool element = d.role[static_cast<std::size_t>(i)] & kElementNode;
    for (int k = 0; k < 3; ++k) {
      if (i == 1 || c[k] < d.lo[k]) d.lo[k] = c[k];
      if (i == 1 || c[k] > d.hi[k]) d.hi[k] = c[k];
      if (element && (!d.element_box || c[k] < d.elo[k])) d.elo[k] = c[k];
      if (element && (!d.element_box || c[k] > d.ehi[k])) d.ehi[k] = c[k];
    }
    d.element_box = d.element_box || element;
    // A node that only orients elements is shown apart, never as a support.
    if (d.only_orients(i)) {
      d.use(i);
      ++d.orienting;
      continue;
    }
    // Supports: every node restrained in a degree of freedom the model's elements have, except
    // those inside a solid (used by a solid element, on no drawn face): the surface hides them, and
    // a solid mesh restrained throughout would otherwise make the page grow with the volume.
    if (!(r.bc & d.bcmask)) continue;
    auto& role = d.role[static_cast<std::size_t>(i)];
    if ((role & kDrawn) || !(role & kInSolid)) {
      d.use(i);
      role |= kSupport;
    } else {
      ++d.supports_inside;
    }
  }
  d.release_bytes(d.m.nodes_offset, d.m.nodes_offset + static_cast<std::size_t>(nn) * wire_size<fnodest>());
}

void gather_loads(PageData& d) {
  const Model& m = d.m;
  d.case_loads.assign(static_cast<std::size_t>(std::max<std::int64_t>(m.nlcase, 0)), 0);
  d.case_elm.assign(d.case_loads.size(), {});
  const std::size_t csize = variant_size<FLCASE_pair>(m.is_long);
  const std::size_t lsize = variant_size<LCFM_pair>(m.is_long);
  for (std::int64_t c = 0; c < m.nlcase; ++c) {
    const LONG_FLCASE lc =
        decode_long<FLCASE_pair>(d.bytes + m.lcase_offset + static_cast<std::size_t>(c) * csize, m.is_long);
    std::int64_t off = lc.offset, cnt = lc.number;
    std::copy(lc.elm.begin(), lc.elm.end(), d.case_elm[static_cast<std::size_t>(c)].begin());
    if (off < 0 || cnt < 0 || off > m.nfmlc || cnt > m.nfmlc - off) {
      d.report("load case " + std::to_string(c + 1) + ": loads " + std::to_string(off + 1) + " to " +
               std::to_string(off + cnt) + " are outside the " + std::to_string(m.nfmlc) + " loads; case left empty");
      cnt = 0;
    }
    for (std::int64_t k = off; k < off + cnt; ++k) {
      const LONG_LCFM r =
          decode_long<LCFM_pair>(d.bytes + m.lcfm_offset + static_cast<std::size_t>(k) * lsize, m.is_long);
      const std::int64_t node = r.node;
      if (node < 1 || node > d.nn) {
        d.report("load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) + ": node " +
                 std::to_string(node) + " is outside 1.." + std::to_string(d.nn) + "; load not drawn");
        continue;
      }
      d.load_node.push_back(d.use(node));
      d.load_case.push_back(static_cast<std::int32_t>(c));
      d.load_f.insert(d.load_f.end(), {r.fvec.x, r.fvec.y, r.fvec.z});
      d.load_m.insert(d.load_m.end(), {r.mvec.x, r.mvec.y, r.mvec.z});
      ++d.case_loads[static_cast<std::size_t>(c)];
    }
  }
}

}  // namespace pngen::pnmodel::page
