// The mesh: per group one surface (solid outer faces, plates, shells and 2-D
// elements), its element edges, one set of fat lines (trusses, beams, gaps,
// links) and one set of markers (boundary elements). A surface is built from
// a list of faces, so that the same code draws the outer faces, the faces a
// cut leaves and the shrunk elements.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { paletteColour, colours } from 'pnview/palette';

function markerTexture() {
  const c = document.createElement('canvas');
  c.width = c.height = 64;
  const g = c.getContext('2d');
  g.fillStyle = '#ffffff';
  g.beginPath();
  g.moveTo(32, 2); g.lineTo(62, 32); g.lineTo(32, 62); g.lineTo(2, 32);
  g.closePath();
  g.fill();
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.NoColorSpace;
  return t;
}

/// Faces in the page's layout: `nodes` (4 page nodes each, -1 for a triangle's fourth),
/// `mid` (3 each: the mid-edge nodes of a curved triangle, -1 for none; may be empty) and
/// `elem` (the page element of each).
export function outerFaces(a) {
  return { nodes: a.face_nodes, mid: a.face_mid, elem: a.face_elem };
}

/// Per element, the point it shrinks towards: the mean of its nodes in the page.
export function elementCentres(model) {
  if (model.centres) return model.centres;
  const a = model.a;
  const c = new Float32Array(3 * model.elemCount).fill(NaN);
  const slotsOf = model.meta.groups.map((g) => g.slots);
  for (let e = 0; e < model.elemCount; ++e) {
    const slots = slotsOf[a.elem_group[e]];
    let n = 0, x = 0, y = 0, z = 0;
    for (let k = a.elem_off[e]; k < a.elem_off[e + 1]; ++k) {
      const s = slots[k - a.elem_off[e]];
      if (s !== 'corner') continue;
      const v = model.localOf.get(a.elem_nodes[k]);
      if (v === undefined) continue;
      x += a.node_xyz[3 * v], y += a.node_xyz[3 * v + 1], z += a.node_xyz[3 * v + 2];
      ++n;
    }
    if (n) c[3 * e] = x / n, c[3 * e + 1] = y / n, c[3 * e + 2] = z / n;
  }
  return (model.centres = c);
}

/// The surface and edges of `ids` (faces of `faces`); with `shrink` k > 0 each face is drawn
/// k of the way towards the centre of its element (`centres`). @return {surface, edges}.
export function buildSurface(model, faces, ids, material, edgeMaterial, shrink = 0, centres = null) {
  const xyz = model.a.node_xyz;
  const mid = faces.mid;
  const curved = (f) => mid && 3 * f < mid.length && mid[3 * f] >= 0;
  let ntri = 0;
  for (const f of ids) ntri += curved(f) ? 4 : faces.nodes[4 * f + 3] < 0 ? 1 : 2;
  const pos = new Float32Array(ntri * 9);
  const triFace = new Int32Array(ntri);
  const vertNode = new Int32Array(ntri * 3);  // the page node of each corner of each triangle
  let t = 0;
  // Where node n of face f is drawn: at the node, or moved towards the element's centre.
  let cx = 0, cy = 0, cz = 0, k = 0;
  const at = (n, out, o) => {
    out[o] = xyz[3 * n] + k * (cx - xyz[3 * n]);
    out[o + 1] = xyz[3 * n + 1] + k * (cy - xyz[3 * n + 1]);
    out[o + 2] = xyz[3 * n + 2] + k * (cz - xyz[3 * n + 2]);
  };
  const put = (f, i0, i1, i2) => {
    at(i0, pos, 9 * t); at(i1, pos, 9 * t + 3); at(i2, pos, 9 * t + 6);
    vertNode[3 * t] = i0, vertNode[3 * t + 1] = i1, vertNode[3 * t + 2] = i2;
    triFace[t++] = f;
  };
  const edgeList = [];
  const edges = shrink > 0 ? null : new Set();
  const nn = model.nodeCount;
  const addEdge = (u, v) => {
    if (edges) {
      const key = u < v ? u * nn + v : v * nn + u;
      if (edges.has(key)) return;
      edges.add(key);
    }
    edgeList.push(u, v);
  };
  const faceEdges = [];
  for (const f of ids) {
    k = 0;
    if (shrink > 0 && centres) {
      const e = faces.elem[f];
      if (!Number.isNaN(centres[3 * e])) {
        k = shrink;
        cx = centres[3 * e], cy = centres[3 * e + 1], cz = centres[3 * e + 2];
      }
    }
    const n = faces.nodes.subarray(4 * f, 4 * f + 4);
    const start = edgeList.length;
    if (curved(f)) {
      const [ab, bc, ca] = mid.subarray(3 * f, 3 * f + 3);
      put(f, n[0], ab, ca); put(f, ab, n[1], bc); put(f, ca, bc, n[2]); put(f, ab, bc, ca);
      addEdge(n[0], ab); addEdge(ab, n[1]); addEdge(n[1], bc); addEdge(bc, n[2]); addEdge(n[2], ca); addEdge(ca, n[0]);
    } else {
      put(f, n[0], n[1], n[2]);
      if (n[3] >= 0) {
        put(f, n[0], n[2], n[3]);
        addEdge(n[0], n[1]); addEdge(n[1], n[2]); addEdge(n[2], n[3]); addEdge(n[3], n[0]);
      } else {
        addEdge(n[0], n[1]); addEdge(n[1], n[2]); addEdge(n[2], n[0]);
      }
    }
    if (!edges) faceEdges.push([start, edgeList.length, k, cx, cy, cz]);
  }
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  geo.setAttribute('color', new THREE.BufferAttribute(new Float32Array(ntri * 9), 3));
  geo.computeVertexNormals();
  geo.computeBoundingSphere();
  const surface = new THREE.Mesh(geo, material);
  surface.userData = { kind: 'faces', triFace, faces, vertNode };

  const epos = new Float32Array(edgeList.length * 3);
  if (edges) {
    for (let i = 0; i < edgeList.length; ++i) epos.set(xyz.subarray(3 * edgeList[i], 3 * edgeList[i] + 3), 3 * i);
  } else {
    // Shrunk faces keep their own edges, moved with them.
    for (const [from, to, kk, x, y, z] of faceEdges) {
      k = kk, cx = x, cy = y, cz = z;
      for (let i = from; i < to; ++i) at(edgeList[i], epos, 3 * i);
    }
  }
  const egeo = new THREE.BufferGeometry();
  egeo.setAttribute('position', new THREE.BufferAttribute(epos, 3));
  const edgeLines = new THREE.LineSegments(egeo, edgeMaterial);
  edgeLines.userData = { kind: 'edges' };
  edgeLines.raycast = () => {};
  return { surface, edges: edgeLines };
}

/// Fat lines of `ids` (line elements of the page), each drawn `shrink` of its length shorter
/// at both ends.
export function buildLines(model, ids, material, shrink = 0) {
  const a = model.a, xyz = a.node_xyz;
  const pos = new Float32Array(ids.length * 6);
  ids.forEach((l, i) => {
    const p = a.line_nodes[2 * l], q = a.line_nodes[2 * l + 1];
    for (let d = 0; d < 3; ++d) {
      const u = xyz[3 * p + d], v = xyz[3 * q + d], m = (u + v) / 2;
      pos[6 * i + d] = u + shrink * (m - u);
      pos[6 * i + 3 + d] = v + shrink * (m - v);
    }
  });
  const geo = new LineSegmentsGeometry();
  geo.setPositions(pos);
  geo.setColors(new Float32Array(ids.length * 6));
  const seg = new LineSegments2(geo, material);
  seg.userData = { kind: 'lines', ids, positions: pos };
  return seg;
}

/// Markers of `ids` (boundary elements of the page).
export function buildMarks(model, ids, material) {
  const a = model.a, xyz = a.node_xyz;
  const pos = new Float32Array(ids.length * 3);
  ids.forEach((m, i) => pos.set(xyz.subarray(3 * a.mark_node[m], 3 * a.mark_node[m] + 3), 3 * i));
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  geo.setAttribute('color', new THREE.BufferAttribute(new Float32Array(ids.length * 3), 3));
  const pts = new THREE.Points(geo, material);
  pts.userData = { kind: 'marks', ids };
  pts.raycast = () => {};
  return pts;
}

/// Builds the scene objects of the mesh; returns the per-group parts and the
/// functions that recolour them.
export function buildMesh(model) {
  const a = model.a;
  const ngroups = model.meta.groups.length;
  const parts = [];
  for (let g = 0; g < ngroups; ++g) parts.push({ faces: [], lines: [], marks: [] });
  for (let f = 0; f < a.face_elem.length; ++f) parts[a.elem_group[a.face_elem[f]]].faces.push(f);
  for (let l = 0; l < a.line_elem.length; ++l) parts[a.elem_group[a.line_elem[l]]].lines.push(l);
  for (let m = 0; m < a.mark_elem.length; ++m) parts[a.elem_group[a.mark_elem[m]]].marks.push(m);

  const root = new THREE.Group();
  const markTexture = markerTexture();
  const out = { root, groups: [], faces: 0, lines: 0, markers: 0, lineMaterials: [] };

  for (let g = 0; g < ngroups; ++g) {
    const p = parts[g];
    // Each group has its materials, so that it can be seen through on its own.
    const surfaceMaterial = new THREE.MeshLambertMaterial({
      vertexColors: true, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1,
    });
    const edgeMaterial = new THREE.LineBasicMaterial({ color: colours.edge, transparent: true, opacity: 0.55 });
    const lineMaterial = new LineMaterial({ vertexColors: true, linewidth: 3, worldUnits: false });
    const markMaterial = new THREE.PointsMaterial({
      size: 11, sizeAttenuation: false, vertexColors: true, map: markTexture, alphaTest: 0.5,
    });
    out.lineMaterials.push(lineMaterial);
    const part = {
      group: g, visible: true, objects: [], faceIds: p.faces, lineIds: p.lines, markIds: p.marks,
      surfaceMaterial, edgeMaterial, lineMaterial, markMaterial, opacity: 1,
      // What is drawn now (the outer faces, or what a cut or shrink leaves).
      faces: outerFaces(a), shownFaces: p.faces, shownLines: p.lines, shownMarks: p.marks,
    };
    if (p.faces.length) {
      const { surface, edges } = buildSurface(model, part.faces, p.faces, surfaceMaterial, edgeMaterial);
      part.surface = surface;
      part.edges = edges;
      part.objects.push(surface, edges);
      out.faces += p.faces.length;
    }
    if (p.lines.length) {
      part.lineObject = buildLines(model, p.lines, lineMaterial);
      part.objects.push(part.lineObject);
      out.lines += p.lines.length;
    }
    if (p.marks.length) {
      part.points = buildMarks(model, p.marks, markMaterial);
      part.objects.push(part.points);
      out.markers += p.marks.length;
    }
    for (const o of part.objects) root.add(o);
    out.groups.push(part);
  }

  /// Colours every element by the colour mode: the legend entries [{slot, label, count, colour}].
  out.colourBy = (mode) => {
    if (mode === 'temperature') {
      const t = temperatureColours(model);
      out.elemColour = null;
      out.nodeColour = t.nodeColour;
      out.recolour();
      return t.legend;
    }
    const entries = colourSlots(model, mode);
    out.elemColour = entries.elemColour;
    out.nodeColour = null;
    out.recolour();
    return entries.legend;
  };
  /// Colours what each part draws now with the colours of the last colouring.
  out.recolour = () => {
    for (const part of out.groups) recolourPart(model, part, out.elemColour, out.nodeColour);
  };
  return out;
}

/// The colour of each element (Float32Array, 3 per element) and the legend of a colour mode.
function colourSlots(model, mode) {
  const keyOf = colourKey(model, mode);
  const slots = new Map();
  const elemSlot = new Int32Array(model.elemCount);
  for (let e = 0; e < model.elemCount; ++e) {
    const k = keyOf(e);
    let s = slots.get(k.key);
    if (!s) slots.set(k.key, (s = { slot: slots.size, label: k.label, count: 0, order: k.order }));
    // Counts are of the elements drawn: a solid's inner elements have no face on the outside.
    if (model.drawn[e]) s.count++;
    elemSlot[e] = s.slot;
  }
  const colourOf = [];
  const legend = [...slots.values()].filter((s) => s.count).sort((x, y) => x.order - y.order);
  legend.forEach((s, i) => {
    s.colour = paletteColour(mode === 'group' ? s.order : i);
    colourOf[s.slot] = s.colour;
  });
  const elemColour = new Float32Array(3 * model.elemCount);
  for (let e = 0; e < model.elemCount; ++e) {
    const c = colourOf[elemSlot[e]] || new THREE.Color(colours.edge);
    elemColour[3 * e] = c.r, elemColour[3 * e + 1] = c.g, elemColour[3 * e + 2] = c.b;
  }
  return { legend, elemColour };
}

/// Sets the vertex colours of a part's surface, lines and markers from the element colours, or
/// from the node colours (`nodeColour`, 3 per page node) when there are those.
export function recolourPart(model, part, elemColour, nodeColour) {
  const a = model.a;
  const byElem = (col, i, e) => col.setXYZ(i, elemColour[3 * e], elemColour[3 * e + 1], elemColour[3 * e + 2]);
  const byNode = (col, i, n) => col.setXYZ(i, nodeColour[3 * n], nodeColour[3 * n + 1], nodeColour[3 * n + 2]);
  if (part.surface) {
    const { triFace, faces, vertNode } = part.surface.userData;
    const col = part.surface.geometry.attributes.color;
    for (let t = 0; t < triFace.length; ++t) {
      const e = faces.elem[triFace[t]];
      for (let k = 0; k < 3; ++k) {
        if (nodeColour) byNode(col, 3 * t + k, vertNode[3 * t + k]);
        else byElem(col, 3 * t + k, e);
      }
    }
    col.needsUpdate = true;
  }
  if (part.lineObject) {
    const ids = part.lineObject.userData.ids;
    const cols = new Float32Array(ids.length * 6);
    ids.forEach((l, i) => {
      for (let k = 0; k < 2; ++k) {
        if (nodeColour) cols.set(nodeColour.subarray(3 * a.line_nodes[2 * l + k], 3 * a.line_nodes[2 * l + k] + 3), 6 * i + 3 * k);
        else cols.set(elemColour.subarray(3 * a.line_elem[l], 3 * a.line_elem[l] + 3), 6 * i + 3 * k);
      }
    });
    part.lineObject.geometry.setColors(cols);
  }
  if (part.points) {
    const col = part.points.geometry.attributes.color;
    part.points.userData.ids.forEach((m, i) => {
      if (nodeColour) byNode(col, i, a.mark_node[m]);
      else byElem(col, i, a.mark_elem[m]);
    });
    col.needsUpdate = true;
  }
  if (part.tubes) {
    const col = part.tubes.mesh.geometry.attributes.color;
    const { triLine } = part.tubes;
    for (let t = 0; t < triLine.length; ++t) {
      const l = triLine[t];
      for (let k = 0; k < 3; ++k) {
        // The tube's two ends are the beam's nodes: the corners of its side follow them.
        if (nodeColour) byNode(col, 3 * t + k, a.line_nodes[2 * l]);
        else byElem(col, 3 * t + k, a.line_elem[l]);
      }
    }
    col.needsUpdate = true;
  }
}

// ParaView's "Cool to Warm" map, by its ends and middle (linear between them).
const coolToWarm = [[0.230, 0.299, 0.754], [0.865, 0.865, 0.865], [0.706, 0.016, 0.150]];

/// The colour of value t in [0, 1] on the cool-to-warm map.
export function coolWarm(t) {
  const x = Math.min(1, Math.max(0, Number.isFinite(t) ? t : 0)) * 2;
  const i = Math.min(1, Math.floor(x)), f = x - i;
  const [p, q] = [coolToWarm[i], coolToWarm[i + 1]];
  return new THREE.Color(p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), p[2] + f * (q[2] - p[2]));
}

/// Whether the nodes' temperatures differ, so that colouring by them shows something.
export function temperaturesVary(model) {
  const t = model.a.node_temp;
  for (let i = 1; i < t.length; ++i) if (t[i] !== t[0]) return true;
  return false;
}

/// The nodes' temperatures as colours, from the lowest (cool) to the highest (warm), and the
/// legend: six values from the lowest to the highest.
function temperatureColours(model) {
  const t = model.a.node_temp;
  let lo = Infinity, hi = -Infinity;
  for (const v of t) if (Number.isFinite(v)) lo = Math.min(lo, v), hi = Math.max(hi, v);
  if (!(hi > lo)) hi = lo + 1;
  const nodeColour = new Float32Array(3 * t.length);
  for (let i = 0; i < t.length; ++i) {
    const c = coolWarm((t[i] - lo) / (hi - lo));
    nodeColour[3 * i] = c.r, nodeColour[3 * i + 1] = c.g, nodeColour[3 * i + 2] = c.b;
  }
  const legend = [];
  for (let k = 5; k >= 0; --k) {
    const v = lo + (hi - lo) * k / 5;
    legend.push({ colour: coolWarm(k / 5), label: `temperature ${Number(Math.fround(v).toPrecision(5))}`, count: undefined });
  }
  return { nodeColour, legend };
}

function colourKey(model, mode) {
  const a = model.a;
  const groups = model.meta.groups;
  if (mode === 'type') {
    return (e) => {
      const g = groups[a.elem_group[e]];
      return { key: g.type, label: `type ${g.type}  ${g.name}`, order: g.type };
    };
  }
  if (mode === 'section') {
    // Beams by group and section number; every other element in one entry, last.
    return (e) => {
      const g = a.elem_group[e];
      const s = a.elem_section ? a.elem_section[e] : 0;
      if (groups[g].type !== 2) return { key: -1, label: 'no section', order: Number.MAX_SAFE_INTEGER };
      const item = groups[g].sections && s > 0 ? groups[g].sections.items[s - 1] : undefined;
      const area = item ? `, A ${Number(Math.fround(item[0]).toPrecision(7))}` : '';
      return { key: g * 65536 + s, label: `group ${g + 1} section ${s}${area}`, order: g * 65536 + s };
    };
  }
  if (mode === 'material') {
    return (e) => {
      const g = a.elem_group[e];
      const m = a.elem_mat[e];
      return { key: g * 65536 + m, label: m ? `group ${g + 1} material ${m}` : `group ${g + 1} (no material)`,
        order: g * 65536 + m };
    };
  }
  return (e) => {
    const g = a.elem_group[e];
    return { key: g, label: `group ${g + 1}  ${groups[g].name}`, order: g };
  };
}
