// Picking what lies under a pixel, and the highlight of the picked or chosen
// element or nodes, drawn over everything.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { colours } from 'pnview/palette';

const hexEdges = [[0, 1], [1, 2], [2, 3], [3, 0], [4, 5], [5, 6], [6, 7], [7, 4], [0, 4], [1, 5], [2, 6], [3, 7]];
const tetEdges = [[0, 1], [1, 2], [2, 0], [0, 3], [1, 3], [2, 3]];

/// The shape of each group, from its node slots: 'hex', 'tet', 'quad', 'line', 'point' or ''.
export function groupShapes(model) {
  return model.meta.groups.map((g) => {
    const corners = g.slots.filter((s) => s === 'corner').length;
    const mids = g.slots.filter((s) => s === 'mid-edge').length;
    if (corners === 8) return 'hex';
    if (corners === 4 && mids === 6) return 'tet';
    if (corners === 4 || corners === 3) return 'quad';
    if (corners === 2) return 'line';
    if (corners === 1) return 'point';
    return '';
  });
}

/// Segments (pairs of page nodes) round element e, from its corners; null when the page lacks
/// one of them (a node inside a solid whose inside the page does not carry).
export function elementEdges(model, shapes, e) {
  const a = model.a;
  const g = a.elem_group[e];
  const slots = model.meta.groups[g].slots;
  const corners = [];
  for (let k = a.elem_off[e]; k < a.elem_off[e + 1]; ++k) {
    if (slots[k - a.elem_off[e]] !== 'corner') continue;
    const v = model.localOf.get(a.elem_nodes[k]);
    if (v === undefined) return null;
    corners.push(v);
  }
  const shape = shapes[g];
  const segs = [];
  const table = shape === 'hex' ? hexEdges : shape === 'tet' ? tetEdges : null;
  if (table) {
    for (const [i, j] of table) if (corners[i] !== corners[j]) segs.push(corners[i], corners[j]);
  } else if (shape === 'quad') {
    const ring = corners.filter((v, i) => corners.indexOf(v) === i);
    for (let k = 0; k < ring.length; ++k) segs.push(ring[k], ring[(k + 1) % ring.length]);
  } else if (shape === 'line') {
    segs.push(corners[0], corners[1]);
  } else {
    return corners.length ? { points: corners } : null;
  }
  return { segs };
}

/// The highlight of `item` ({node}, {nodes}, {element}, {elements}): a group of fat lines and
/// points drawn over the scene. `fallback(e)` gives segments for an element whose corners the
/// page lacks.
export function highlightObject(model, shapes, item, fallback) {
  const a = model.a;
  const pos = (n) => [a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]];
  const hl = new THREE.Group();
  const pts = [], segs = [];
  if (item.node !== undefined) pts.push(...pos(item.node));
  if (item.nodes) for (const n of item.nodes) pts.push(...pos(n));
  const elems = item.elements || (item.element !== undefined ? [item.element] : []);
  for (const e of elems) {
    const own = elementEdges(model, shapes, e);
    if (own && own.segs) for (const n of own.segs) segs.push(...pos(n));
    else if (own && own.points) for (const n of own.points) pts.push(...pos(n));
    else {
      const f = fallback(e);
      for (const n of f.segs) segs.push(...pos(n));
      for (const n of f.points) pts.push(...pos(n));
    }
  }
  if (segs.length) {
    const g = new LineSegmentsGeometry();
    g.setPositions(segs);
    const s = new LineSegments2(g, highlightObject.lines);
    s.renderOrder = 10;
    hl.add(s);
  }
  if (pts.length) {
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(pts, 3));
    const p = new THREE.Points(g, highlightObject.points);
    p.renderOrder = 10;
    hl.add(p);
  }
  hl.renderOrder = 10;
  return hl;
}
highlightObject.lines = new LineMaterial({ color: colours.highlight, linewidth: 4, depthTest: false, transparent: true });
highlightObject.points = new THREE.PointsMaterial({ color: colours.highlight, size: 14, sizeAttenuation: false,
  depthTest: false, transparent: true });
