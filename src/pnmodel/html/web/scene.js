// The mesh: per group one surface (solid outer faces, plates, shells and 2-D
// elements), its element edges, one set of fat lines (trusses, beams, gaps,
// links) and one set of markers (boundary elements).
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

/// Builds the scene objects of the mesh; returns the per-group parts and the
/// functions that recolour them.
export function buildMesh(model) {
  const a = model.a;
  const xyz = a.node_xyz;
  const ngroups = model.meta.groups.length;
  const parts = [];
  for (let g = 0; g < ngroups; ++g) parts.push({ faces: [], lines: [], marks: [] });
  for (let f = 0; f < a.face_elem.length; ++f) parts[a.elem_group[a.face_elem[f]]].faces.push(f);
  for (let l = 0; l < a.line_elem.length; ++l) parts[a.elem_group[a.line_elem[l]]].lines.push(l);
  for (let m = 0; m < a.mark_elem.length; ++m) parts[a.elem_group[a.mark_elem[m]]].marks.push(m);

  const root = new THREE.Group();
  const surfaceMaterial = new THREE.MeshLambertMaterial({
    vertexColors: true, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1,
  });
  const edgeMaterial = new THREE.LineBasicMaterial({ color: colours.edge, transparent: true, opacity: 0.55 });
  const lineMaterial = new LineMaterial({ vertexColors: true, linewidth: 3, worldUnits: false });
  const markMaterial = new THREE.PointsMaterial({
    size: 11, sizeAttenuation: false, vertexColors: true, map: markerTexture(), alphaTest: 0.5,
  });
  const out = { root, groups: [], lineMaterial, faces: 0, lines: 0, markers: 0 };

  for (let g = 0; g < ngroups; ++g) {
    const p = parts[g];
    const part = { group: g, visible: true, objects: [], faceIds: p.faces, lineIds: p.lines, markIds: p.marks };
    if (p.faces.length) {
      // Quads as two triangles; triElem maps each triangle back to its element.
      // A face of a 10-node tetrahedron with its mid-edge nodes is drawn as four triangles.
      const mid = a.face_mid;
      const curved = (f) => 3 * f < mid.length && mid[3 * f] >= 0;
      let ntri = 0;
      for (const f of p.faces) ntri += curved(f) ? 4 : a.face_nodes[4 * f + 3] < 0 ? 1 : 2;
      const pos = new Float32Array(ntri * 9);
      const triFace = new Int32Array(ntri);
      let t = 0;
      const put = (f, i0, i1, i2) => {
        for (const [k, n] of [[0, i0], [1, i1], [2, i2]]) {
          pos.set(xyz.subarray(3 * n, 3 * n + 3), 9 * t + 3 * k);
        }
        triFace[t++] = f;
      };
      const edges = new Set();
      const edgeList = [];
      const addEdge = (u, v) => {
        const key = u < v ? u * model.nodeCount + v : v * model.nodeCount + u;
        if (!edges.has(key)) {
          edges.add(key);
          edgeList.push(u, v);
        }
      };
      for (const f of p.faces) {
        const n = a.face_nodes.subarray(4 * f, 4 * f + 4);
        if (curved(f)) {
          const [ab, bc, ca] = mid.subarray(3 * f, 3 * f + 3);
          put(f, n[0], ab, ca); put(f, ab, n[1], bc); put(f, ca, bc, n[2]); put(f, ab, bc, ca);
          addEdge(n[0], ab); addEdge(ab, n[1]); addEdge(n[1], bc); addEdge(bc, n[2]); addEdge(n[2], ca); addEdge(ca, n[0]);
          continue;
        }
        put(f, n[0], n[1], n[2]);
        if (n[3] >= 0) {
          put(f, n[0], n[2], n[3]);
          addEdge(n[0], n[1]); addEdge(n[1], n[2]); addEdge(n[2], n[3]); addEdge(n[3], n[0]);
        } else {
          addEdge(n[0], n[1]); addEdge(n[1], n[2]); addEdge(n[2], n[0]);
        }
      }
      const geo = new THREE.BufferGeometry();
      geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
      geo.setAttribute('color', new THREE.BufferAttribute(new Float32Array(ntri * 9), 3));
      geo.computeVertexNormals();
      geo.computeBoundingSphere();
      const mesh = new THREE.Mesh(geo, surfaceMaterial);
      mesh.userData = { kind: 'faces', group: g, triFace };
      part.surface = mesh;
      part.objects.push(mesh);

      const epos = new Float32Array(edgeList.length * 3);
      for (let i = 0; i < edgeList.length; ++i) epos.set(xyz.subarray(3 * edgeList[i], 3 * edgeList[i] + 3), 3 * i);
      const egeo = new THREE.BufferGeometry();
      egeo.setAttribute('position', new THREE.BufferAttribute(epos, 3));
      const edgeLines = new THREE.LineSegments(egeo, edgeMaterial);
      edgeLines.userData = { kind: 'edges', group: g };
      edgeLines.raycast = () => {};
      part.edges = edgeLines;
      part.objects.push(edgeLines);
      out.faces += p.faces.length;
    }
    if (p.lines.length) {
      const pos = new Float32Array(p.lines.length * 6);
      p.lines.forEach((l, i) => {
        pos.set(xyz.subarray(3 * a.line_nodes[2 * l], 3 * a.line_nodes[2 * l] + 3), 6 * i);
        pos.set(xyz.subarray(3 * a.line_nodes[2 * l + 1], 3 * a.line_nodes[2 * l + 1] + 3), 6 * i + 3);
      });
      const geo = new LineSegmentsGeometry();
      geo.setPositions(pos);
      geo.setColors(new Float32Array(p.lines.length * 6));
      const seg = new LineSegments2(geo, lineMaterial);
      seg.userData = { kind: 'lines', group: g, positions: pos };
      part.lineObject = seg;
      part.objects.push(seg);
      out.lines += p.lines.length;
    }
    if (p.marks.length) {
      const pos = new Float32Array(p.marks.length * 3);
      p.marks.forEach((m, i) => pos.set(xyz.subarray(3 * a.mark_node[m], 3 * a.mark_node[m] + 3), 3 * i));
      const geo = new THREE.BufferGeometry();
      geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
      geo.setAttribute('color', new THREE.BufferAttribute(new Float32Array(p.marks.length * 3), 3));
      const pts = new THREE.Points(geo, markMaterial);
      pts.userData = { kind: 'marks', group: g };
      pts.raycast = () => {};
      part.points = pts;
      part.objects.push(pts);
      out.markers += p.marks.length;
    }
    for (const o of part.objects) root.add(o);
    out.groups.push(part);
  }

  /// Colours every element by `keyOf(e)` -> palette slot; returns the legend
  /// entries [{slot, label, count}].
  out.colourBy = (mode) => {
    const keyOf = colourKey(model, mode);
    const slots = new Map();
    const slotOf = (e) => {
      const k = keyOf(e);
      let s = slots.get(k.key);
      if (!s) slots.set(k.key, (s = { slot: slots.size, label: k.label, count: 0, order: k.order }));
      s.count++;
      return s.slot;
    };
    const elemSlot = new Int32Array(model.elemCount);
    for (let e = 0; e < model.elemCount; ++e) elemSlot[e] = slotOf(e);
    const colourOf = [];
    const entries = [...slots.values()].sort((x, y) => x.order - y.order);
    entries.forEach((s, i) => {
      s.colour = paletteColour(mode === 'group' ? s.order : i);
      colourOf[s.slot] = s.colour;
    });
    for (const part of out.groups) {
      if (part.surface) {
        const { triFace } = part.surface.userData;
        const col = part.surface.geometry.attributes.color;
        for (let t = 0; t < triFace.length; ++t) {
          const c = colourOf[elemSlot[a.face_elem[triFace[t]]]];
          for (let k = 0; k < 3; ++k) col.setXYZ(3 * t + k, c.r, c.g, c.b);
        }
        col.needsUpdate = true;
      }
      if (part.lineObject) {
        const cols = new Float32Array(part.lineIds.length * 6);
        part.lineIds.forEach((l, i) => {
          const c = colourOf[elemSlot[a.line_elem[l]]];
          cols.set([c.r, c.g, c.b, c.r, c.g, c.b], 6 * i);
        });
        part.lineObject.geometry.setColors(cols);
      }
      if (part.points) {
        const col = part.points.geometry.attributes.color;
        part.markIds.forEach((m, i) => {
          const c = colourOf[elemSlot[a.mark_elem[m]]];
          col.setXYZ(i, c.r, c.g, c.b);
        });
        col.needsUpdate = true;
      }
    }
    return entries;
  };
  return out;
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
      return { key: g * 65536 + s, label: `group ${g + 1} section ${s}`, order: g * 65536 + s };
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
