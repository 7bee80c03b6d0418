// Picking in the view: the nodes that can be picked (those of what is drawn),
// what lies under a pixel, and the highlight of the picked or chosen item,
// drawn over everything: an element by its edges, wherever it is. What is
// picked and highlighted is kept in the page's state.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { colours } from 'pnview/palette';
import { cutPlane, keptNodes } from 'pnview/cut';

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

/// Segments (pairs of page nodes) round element e, from its corners, or {points}; null when
/// the page lacks one of them (a node inside a solid whose inside the page does not carry).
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

/// Picking over the view `v` of the mesh and its glyphs ({supports, references}).
export function createPicking(model, state, v, mesh, glyphs) {
  const a = model.a;
  const scene = v.scene, camera = v.camera, diag = v.diag;
  const shapes = groupShapes(model);
  // Highlight of the picked or chosen item, drawn over everything.
  const highlightMaterial = new LineMaterial({ color: colours.highlight, linewidth: 4, depthTest: false, transparent: true });
  const highlightPoints = new THREE.PointsMaterial({ color: colours.highlight, size: 14, sizeAttenuation: false, depthTest: false, transparent: true });
  v.lineMaterials.push(highlightMaterial);
  const raycaster = new THREE.Raycaster();
  state.nodeVisible = new Uint8Array(model.nodeCount);

  /// The nodes that can be picked: those of what each shown group draws now, and of the shown
  /// supports, reference nodes and loads on the side of the cut that is kept.
  function updateNodeVisibility() {
    const seen = new Uint8Array(model.nodeCount);
    for (const part of mesh.groups) {
      if (!part.visible) continue;
      const { faces } = part;
      for (const f of part.shownFaces) {
        for (let k = 0; k < 4; ++k) if (faces.nodes[4 * f + k] >= 0) seen[faces.nodes[4 * f + k]] = 1;
        if (faces.mid && 3 * f < faces.mid.length) for (let k = 0; k < 3; ++k) if (faces.mid[3 * f + k] >= 0) seen[faces.mid[3 * f + k]] = 1;
      }
      const lines = part.tubes ? part.shownLines.concat(part.tubes.lines) : part.shownLines;
      for (const l of lines) seen[a.line_nodes[2 * l]] = seen[a.line_nodes[2 * l + 1]] = 1;
      for (const m of part.shownMarks) seen[a.mark_node[m]] = 1;
    }
    const plane = cutPlane(state.cut);
    const kept = (i) => !plane || keptNodes(a.node_xyz, [i], plane.normal, plane.value, plane.flip);
    if (state.show.supports) for (let i = 0; i < model.nodeCount; ++i) if (a.node_role[i] & 4 && kept(i)) seen[i] = 1;
    if (state.show.reference) for (const i of glyphs.references.nodes) if (kept(i)) seen[i] = 1;
    if (state.loadCase >= 0 && state.show.loads) for (let k = 0; k < a.load_node.length; ++k) {
      if (a.load_case[k] === state.loadCase && kept(a.load_node[k])) seen[a.load_node[k]] = 1;
    }
    state.nodeVisible = seen;
  }

  const pixelOf = (p, rect) => [(p.x + 1) / 2 * rect.width, (1 - p.y) / 2 * rect.height];

  /// The nearest node within 8 pixels of (x, y) that no drawn surface hides; -1 for none.
  function nodeAt(x, y, hitDist) {
    const rect = state.renderer.domElement.getBoundingClientRect();
    let best = -1, bestD = 8 * 8;
    const p = new THREE.Vector3();
    for (let i = 0; i < model.nodeCount; ++i) {
      if (!state.nodeVisible[i]) continue;
      p.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
      const dist = p.distanceTo(camera.position);
      p.project(camera);
      if (p.z < -1 || p.z > 1) continue;
      const [sx, sy] = pixelOf(p, rect);
      const d2 = (sx - x) ** 2 + (sy - y) ** 2;
      if (d2 < bestD && dist <= hitDist + 1e-3 * diag) {
        best = i;
        bestD = d2;
      }
    }
    return best;
  }

  /// What lies under the pixel (x, y) of the canvas: {node} or {element} or null (only a
  /// node when `nodesOnly`).
  function pickAt(x, y, nodesOnly = false) {
    const rect = state.renderer.domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
    camera.updateMatrixWorld();
    raycaster.setFromCamera(ndc, camera);
    const targets = [];
    for (const part of mesh.groups) if (part.visible) {
      if (part.surface) targets.push(part.surface);
      if (part.lineObject) targets.push(part.lineObject);
      if (part.tubes) targets.push(part.tubes.mesh);
    }
    const hits = raycaster.intersectObjects(targets, false);
    const hit = hits[0];
    const best = nodeAt(x, y, hit ? hit.distance : Infinity);
    if (best >= 0) return { node: best };
    if (nodesOnly) return null;
    // Boundary-element markers within 8 pixels.
    const p = new THREE.Vector3();
    for (const part of mesh.groups) if (part.visible) for (const m of part.shownMarks) {
      const n = a.mark_node[m];
      p.set(a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]).project(camera);
      const [sx, sy] = pixelOf(p, rect);
      if ((sx - x) ** 2 + (sy - y) ** 2 < 64) return { element: a.mark_elem[m] };
    }
    if (!hit) return null;
    const ud = hit.object.userData;
    if (ud.kind === 'faces') return { element: ud.faces.elem[ud.triFace[hit.faceIndex]] };
    if (ud.kind === 'lines') return { element: a.line_elem[ud.ids[hit.faceIndex]] };
    if (ud.kind === 'tubes') return { element: a.line_elem[ud.triLine[hit.faceIndex]] };
    return null;
  }

  /// Segments of element e from what the page draws of it, for an element whose corners the
  /// page lacks: its outer faces, and the edges pnmodel gives for a finding's element.
  function drawnOutline(e) {
    const segs = [];
    for (let f = 0; f < a.face_elem.length; ++f) {
      if (a.face_elem[f] !== e) continue;
      const n = Array.from(a.face_nodes.subarray(4 * f, 4 * f + 4)).filter((k) => k >= 0);
      for (let k = 0; k < n.length; ++k) segs.push(n[k], n[(k + 1) % n.length]);
    }
    for (let k = 0; k < a.hl_elem.length; ++k) if (a.hl_elem[k] === e) segs.push(a.hl_nodes[2 * k], a.hl_nodes[2 * k + 1]);
    return segs;
  }

  /// The highlight of `item` ({node}, {nodes}, {element}, {elements}), or none.
  function setHighlight(item) {
    if (state.highlight) {
      scene.remove(state.highlight);
      state.highlight.traverse((o) => o.geometry?.dispose());
      state.highlight = null;
    }
    document.body.dataset.highlighted = item && item.elements ? String(item.elements.length) : '';
    if (!item) return;
    const pos = (n) => [a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]];
    const hl = new THREE.Group();
    hl.renderOrder = 10;
    const pts = [], segs = [];
    if (item.node !== undefined) pts.push(...pos(item.node));
    if (item.nodes) for (const n of item.nodes) pts.push(...pos(n));
    for (const e of item.elements || (item.element !== undefined ? [item.element] : [])) {
      const own = elementEdges(model, shapes, e);
      if (own && own.segs) for (const n of own.segs) segs.push(...pos(n));
      else if (own && own.points) for (const n of own.points) pts.push(...pos(n));
      else for (const n of drawnOutline(e)) segs.push(...pos(n));
    }
    if (segs.length) {
      const g = new LineSegmentsGeometry();
      g.setPositions(segs);
      const s = new LineSegments2(g, highlightMaterial);
      s.renderOrder = 10;
      hl.add(s);
    }
    if (pts.length) {
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.Float32BufferAttribute(pts, 3));
      const p = new THREE.Points(g, highlightPoints);
      p.renderOrder = 10;
      hl.add(p);
    }
    state.highlight = hl;
    scene.add(hl);
  }

  /// The point an element's view centres on: the mean of its corners (or of what is drawn of it).
  function elementCentre(e, centres) {
    if (!Number.isNaN(centres[3 * e])) return [centres[3 * e], centres[3 * e + 1], centres[3 * e + 2]];
    const segs = drawnOutline(e);
    if (!segs.length) return null;
    const s = [0, 0, 0];
    for (const n of segs) for (let d = 0; d < 3; ++d) s[d] += a.node_xyz[3 * n + d] / segs.length;
    return s;
  }

  return { updateNodeVisibility, pickAt, setHighlight, elementCentre };
}
