// A coarser copy of a large surface, drawn while the view turns: its corners
// merged on a grid of cells (each cell's corners into one at their mean), the
// triangles that lose a side to the merge dropped, and repeats dropped. A
// software renderer draws the copy several times faster than the surface.

/// The triangles of `pos` (9 floats each) merged on a grid fine enough to keep
/// about `target` of them; @return {position, source} (source: the triangle
/// of `pos` each one of the copy takes its colour from), or null when the
/// surface is small enough to draw as it is.
export function coarseTriangles(pos, target) {
  const ntri = pos.length / 9;
  if (ntri <= target) return null;
  let lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < pos.length; i += 3) {
    for (let d = 0; d < 3; ++d) {
      if (pos[i + d] < lo[d]) lo[d] = pos[i + d];
      if (pos[i + d] > hi[d]) hi[d] = pos[i + d];
    }
  }
  const size = Math.max(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) || 1;
  // A closed surface has about twice as many triangles as corners, and a
  // surface spread over a box of n cells a side touches some 6 n^2 of them.
  let n = Math.max(4, Math.round(Math.sqrt(target / 12)));
  let best = null;
  for (let attempt = 0; attempt < 4; ++attempt) {
    const made = mergeOnGrid(pos, lo, size / n, n);
    if (!best || made.count <= target * 1.3) best = made;
    if (made.count <= target * 1.3) break;
    n = Math.max(2, Math.floor(n / Math.sqrt(made.count / target)));
  }
  return { position: best.position.subarray(0, 9 * best.count), source: best.source.subarray(0, best.count) };
}

function mergeOnGrid(pos, lo, cell, n) {
  const nv = pos.length / 3;
  const clusterOf = new Int32Array(nv);
  const ids = new Map();
  const sums = [];
  for (let v = 0; v < nv; ++v) {
    const ix = Math.min(n, Math.floor((pos[3 * v] - lo[0]) / cell));
    const iy = Math.min(n, Math.floor((pos[3 * v + 1] - lo[1]) / cell));
    const iz = Math.min(n, Math.floor((pos[3 * v + 2] - lo[2]) / cell));
    const key = ix + (n + 1) * (iy + (n + 1) * iz);
    let c = ids.get(key);
    if (c === undefined) {
      c = ids.size;
      ids.set(key, c);
      sums.push(0, 0, 0, 0);
    }
    clusterOf[v] = c;
    sums[4 * c] += pos[3 * v];
    sums[4 * c + 1] += pos[3 * v + 1];
    sums[4 * c + 2] += pos[3 * v + 2];
    sums[4 * c + 3] += 1;
  }
  const nc = ids.size;
  const mean = new Float32Array(3 * nc);
  for (let c = 0; c < nc; ++c) for (let d = 0; d < 3; ++d) mean[3 * c + d] = sums[4 * c + d] / sums[4 * c + 3];
  const ntri = nv / 3;
  const position = new Float32Array(9 * ntri);
  const source = new Int32Array(ntri);
  const seen = new Set();
  let count = 0;
  for (let t = 0; t < ntri; ++t) {
    const a = clusterOf[3 * t], b = clusterOf[3 * t + 1], c = clusterOf[3 * t + 2];
    if (a === b || b === c || a === c) continue;
    // The same three corners in any order, either side out, is one triangle.
    const s0 = Math.min(a, b, c), s2 = Math.max(a, b, c), s1 = a + b + c - s0 - s2;
    const key = (s0 * nc + s1) * nc + s2;
    if (seen.has(key)) continue;
    seen.add(key);
    position.set(mean.subarray(3 * a, 3 * a + 3), 9 * count);
    position.set(mean.subarray(3 * b, 3 * b + 3), 9 * count + 3);
    position.set(mean.subarray(3 * c, 3 * c + 3), 9 * count + 6);
    source[count++] = t;
  }
  return { position, source, count };
}
