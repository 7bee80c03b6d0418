// Picking in the view: the nodes that can be picked (those of what is drawn),
// what lies under a pixel, and the highlight of the picked or chosen item,
// drawn over everything. What is picked and highlighted is kept in the page's state.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { elementNodes } from 'pnview/data';
import { colours } from 'pnview/palette';

/// Picking over the view `v` of the mesh and the supports.
export function createPicking(model, state, v, mesh, supports) {
  const a = model.a;
  const scene = v.scene, camera = v.camera, diag = v.diag;
  // Highlight of the picked or chosen item, drawn over everything.
  const highlightMaterial = new LineMaterial({ color: colours.highlight, linewidth: 4, depthTest: false, transparent: true });
  const highlightPoints = new THREE.PointsMaterial({ color: colours.highlight, size: 14, sizeAttenuation: false, depthTest: false, transparent: true });
  v.lineMaterials.push(highlightMaterial);
  const raycaster = new THREE.Raycaster();
  state.nodeVisible = new Uint8Array(model.nodeCount);

  function updateNodeVisibility() {
    state.nodeVisible = new Uint8Array(model.nodeCount);
    for (const part of mesh.groups) {
      if (!part.visible) continue;
      for (const f of part.faceIds) {
        for (let k = 0; k < 4; ++k) if (a.face_nodes[4 * f + k] >= 0) state.nodeVisible[a.face_nodes[4 * f + k]] = 1;
        if (3 * f < a.face_mid.length) for (let k = 0; k < 3; ++k) if (a.face_mid[3 * f + k] >= 0) state.nodeVisible[a.face_mid[3 * f + k]] = 1;
      }
      for (const l of part.lineIds) state.nodeVisible[a.line_nodes[2 * l]] = state.nodeVisible[a.line_nodes[2 * l + 1]] = 1;
      for (const m of part.markIds) state.nodeVisible[a.mark_node[m]] = 1;
    }
    if (supports.object.visible) for (let i = 0; i < model.nodeCount; ++i) if (a.node_bc[i] & model.meta.bcmask) state.nodeVisible[i] = 1;
    if (state.loadCase >= 0 && state.showLoads) for (let k = 0; k < a.load_node.length; ++k) if (a.load_case[k] === state.loadCase) state.nodeVisible[a.load_node[k]] = 1;
  }

  /// What lies under the pixel (x, y) of the canvas: {node} or {element} or null.
  function pickAt(x, y) {
    const rect = state.renderer.domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
    camera.updateMatrixWorld();
    raycaster.setFromCamera(ndc, camera);
    const targets = [];
    for (const part of mesh.groups) if (part.visible) {
      if (part.surface) targets.push(part.surface);
      if (part.lineObject) targets.push(part.lineObject);
    }
    const hits = raycaster.intersectObjects(targets, false);
    const hit = hits[0];
    let hitDist = hit ? hit.distance : Infinity;
    // The nearest node within 8 pixels that no drawn surface hides.
    let best = -1, bestD = 8 * 8;
    const p = new THREE.Vector3();
    const camPos = camera.position;
    for (let i = 0; i < model.nodeCount; ++i) {
      if (!state.nodeVisible[i]) continue;
      p.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
      const dist = p.distanceTo(camPos);
      p.project(camera);
      if (p.z < -1 || p.z > 1) continue;
      const sx = (p.x + 1) / 2 * rect.width - x, sy = (1 - p.y) / 2 * rect.height - y;
      const d2 = sx * sx + sy * sy;
      if (d2 < bestD && dist <= hitDist + 1e-3 * diag) {
        best = i;
        bestD = d2;
      }
    }
    if (best >= 0) return { node: best };
    // Boundary-element markers within 8 pixels.
    for (const part of mesh.groups) if (part.visible) for (const m of part.markIds) {
      p.set(a.node_xyz[3 * a.mark_node[m]], a.node_xyz[3 * a.mark_node[m] + 1], a.node_xyz[3 * a.mark_node[m] + 2]).project(camera);
      const sx = (p.x + 1) / 2 * rect.width - x, sy = (1 - p.y) / 2 * rect.height - y;
      if (sx * sx + sy * sy < 64) return { element: a.mark_elem[m] };
    }
    if (!hit) return null;
    const ud = hit.object.userData;
    if (ud.kind === 'faces') return { element: a.face_elem[ud.triFace[hit.faceIndex]] };
    if (ud.kind === 'lines') return { element: a.line_elem[part_line(ud.group, hit.faceIndex)] };
    return null;
  }
  function part_line(g, i) { return mesh.groups[g].lineIds[i]; }

  function setHighlight(item) {
    if (state.highlight) {
      scene.remove(state.highlight);
      state.highlight.traverse((o) => o.geometry?.dispose());
      state.highlight = null;
    }
    if (!item) return;
    const pos = (n) => [a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]];
    const hl = new THREE.Group();
    hl.renderOrder = 10;
    const pts = [];
    const segs = [];
    if (item.node !== undefined) pts.push(...pos(item.node));
    if (item.nodes) for (const n of item.nodes) pts.push(...pos(n));
    if (item.element !== undefined) {
      const e = item.element;
      for (let f = 0; f < a.face_elem.length; ++f) {
        if (a.face_elem[f] !== e) continue;
        const n = Array.from(a.face_nodes.subarray(4 * f, 4 * f + 4)).filter((k) => k >= 0);
        for (let k = 0; k < n.length; ++k) segs.push(...pos(n[k]), ...pos(n[(k + 1) % n.length]));
      }
      for (let l = 0; l < a.line_elem.length; ++l) if (a.line_elem[l] === e) segs.push(...pos(a.line_nodes[2 * l]), ...pos(a.line_nodes[2 * l + 1]));
      for (let m = 0; m < a.mark_elem.length; ++m) if (a.mark_elem[m] === e) pts.push(...pos(a.mark_node[m]));
      if (a.hl_elem) {
        // Elements with no drawn face (inside a solid) are outlined by their edges.
        for (let k = 0; k < a.hl_elem.length; ++k) if (a.hl_elem[k] === e) segs.push(...pos(a.hl_nodes[2 * k]), ...pos(a.hl_nodes[2 * k + 1]));
      }
      if (!segs.length && !pts.length) for (const id of elementNodes(model, e)) if (model.localOf.has(id)) pts.push(...pos(model.localOf.get(id)));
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

  return { updateNodeVisibility, pickAt, setHighlight, highlightMaterial };
}
