// The section cut: a plane that keeps the elements on one side of it, whole
// (an element the plane passes through is kept), and the faces the kept
// solids then show: their outer faces, and the faces they share with solids
// that are cut away, so that the inside of a brick or tetrahedron mesh is seen.

// Faces of a solid as positions among its corners, round the face, as pnmodel lists them.
export const hexFaces = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]];
export const tetFaces = [[0, 2, 1], [0, 1, 3], [1, 2, 3], [2, 0, 3]];
// The mid-edge slot of a 10-node tetrahedron's edge between corners i and j (edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4).
const tetEdgeSlot = [[-1, 4, 6, 7], [4, -1, 5, 8], [6, 5, -1, 9], [7, 8, 9, -1]];

/// The solids the page carries whole (a page of a model with not too many of them),
/// as a table: per cell its element, corners and mid-edge nodes in page numbering. Built once.
export function cellTable(model) {
  if (model.cells !== undefined) return model.cells;
  const a = model.a;
  if (!a.cell_elem || !a.cell_nb) return (model.cells = null);
  const n = a.cell_elem.length;
  const corners = new Int32Array(8 * n).fill(-1);
  const mids = new Int32Array(6 * n).fill(-1);
  const tet = new Uint8Array(n);
  const slotsOf = model.meta.groups.map((g) => g.slots);
  for (let c = 0; c < n; ++c) {
    const e = a.cell_elem[c];
    const slots = slotsOf[a.elem_group[e]];
    const from = a.elem_off[e], to = a.elem_off[e + 1];
    let k = 0, m = 0;
    for (let i = 0; i < to - from && i < slots.length; ++i) {
      const local = model.localOf.get(a.elem_nodes[from + i]);
      if (slots[i] === 'corner' && k < 8) corners[8 * c + k++] = local === undefined ? -1 : local;
      else if (slots[i] === 'mid-edge' && m < 6) mids[6 * c + m++] = local === undefined ? -1 : local;
    }
    tet[c] = k === 4 ? 1 : 0;
  }
  return (model.cells = { n, corners, mids, tet, elem: a.cell_elem, nb: a.cell_nb });
}

/// Which cells the plane keeps: those with a corner on the kept side (dot(normal, x) below
/// `value`, or above it when `flip`), of the groups `shown` (by group number).
export function keptCells(model, cells, normal, value, flip, shown) {
  const xyz = model.a.node_xyz;
  const kept = new Uint8Array(cells.n);
  const [nx, ny, nz] = normal;
  for (let c = 0; c < cells.n; ++c) {
    if (!shown[model.a.elem_group[cells.elem[c]]]) continue;
    const k = cells.tet[c] ? 4 : 8;
    let keep = false;
    for (let i = 0; i < k && !keep; ++i) {
      const v = cells.corners[8 * c + i];
      if (v < 0) continue;
      const d = nx * xyz[3 * v] + ny * xyz[3 * v + 1] + nz * xyz[3 * v + 2];
      keep = flip ? d > value : d < value;
    }
    kept[c] = keep ? 1 : 0;
  }
  return kept;
}

/// True when some node of `nodes` (page numbers, -1 ignored) lies on the kept side.
export function keptNodes(xyz, nodes, normal, value, flip) {
  for (const v of nodes) {
    if (v < 0) continue;
    const d = normal[0] * xyz[3 * v] + normal[1] * xyz[3 * v + 1] + normal[2] * xyz[3 * v + 2];
    if (flip ? d > value : d < value) return true;
  }
  return false;
}

/// The corners of face f of cell c round the face, repeats removed (fewer than 3: none).
function faceOf(cells, c, f, out) {
  const table = cells.tet[c] ? tetFaces : hexFaces;
  const face = table[f];
  let m = 0;
  for (const p of face) {
    const v = cells.corners[8 * c + p];
    let seen = false;
    for (let j = 0; j < m; ++j) seen = seen || out[j] === v;
    if (!seen) out[m++] = v;
  }
  for (let j = m; j < 4; ++j) out[j] = -1;
  return m;
}

/// The faces the kept cells show, in the page's face layout: `nodes` (4 per face, -1 for a
/// triangle's fourth), `mid` (3 per face: a 10-node tetrahedron's mid-edge nodes, else -1)
/// and `elem` (the page element of each face). Faces shared by two kept cells are inside, and
/// left out unless `every` face is asked for (as shrunk solids show them).
export function cutFaces(cells, kept, every = false) {
  const nodes = [], mid = [], elem = [];
  const c4 = [-1, -1, -1, -1];
  for (let c = 0; c < cells.n; ++c) {
    if (!kept[c]) continue;
    const nf = cells.tet[c] ? 4 : 6;
    for (let f = 0; f < nf; ++f) {
      const nb = cells.nb[6 * c + f];
      // -2: a face of fewer than 3 distinct corners; -3: a face more than two cells share.
      if (nb === -2 || (!every && (nb === -3 || (nb >= 0 && kept[nb])))) continue;
      if (faceOf(cells, c, f, c4) < 3) continue;
      nodes.push(c4[0], c4[1], c4[2], c4[3]);
      elem.push(cells.elem[c]);
      if (cells.tet[c] && c4[3] < 0) {
        const face = tetFaces[f];
        const m = [0, 1, 2].map((k) => {
          const slot = tetEdgeSlot[face[k]][face[(k + 1) % 3]];
          return cells.mids[6 * c + slot - 4];
        });
        if (m.every((v) => v >= 0)) mid.push(...m);
        else mid.push(-1, -1, -1);
      } else {
        mid.push(-1, -1, -1);
      }
    }
  }
  return { nodes: Int32Array.from(nodes), mid: Int32Array.from(mid), elem: Int32Array.from(elem) };
}

/// The plane of a cut ({axis: 'x'|'y'|'z'|'view', value, flip, normal}): its unit normal, the
/// value along it, and the side kept (below the value, above it when flipped); null for none.
export function cutPlane(cut) {
  if (!cut) return null;
  const normal = cut.axis === 'view' ? cut.normal : [0, 1, 2].map((d) => (d === 'xyz'.indexOf(cut.axis) ? 1 : 0));
  return { normal, value: cut.value, flip: cut.flip };
}
