// Measuring between picked nodes: the distance and the vector from the first
// to the second, and with a third node the angle at it, between the first two
// as seen from there; drawn over the view with a card of the values.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { colours } from 'pnview/palette';

/// What the picked points (each [x, y, z]) give: {distance, vector} for two,
/// and {angle} (degrees, at the third point) and the other two distances for three.
export function measurePoints(p) {
  const out = {};
  const sub = (u, v) => [u[0] - v[0], u[1] - v[1], u[2] - v[2]];
  const len = (u) => Math.hypot(u[0], u[1], u[2]);
  if (p.length >= 2) {
    out.vector = sub(p[1], p[0]);
    out.distance = len(out.vector);
  }
  if (p.length >= 3) {
    const u = sub(p[0], p[2]), v = sub(p[1], p[2]);
    const lu = len(u), lv = len(v);
    out.distances = [lu, lv];
    if (lu > 0 && lv > 0) {
      // atan2 of the cross and dot products keeps its accuracy near 0 and 180 degrees.
      const cross = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
      out.angle = Math.atan2(len(cross), u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) * 180 / Math.PI;
    }
  }
  return out;
}

/// The measure over the view `v`: setMeasure(nodes) shows the picked page nodes (null: the
/// measure off) with lines between them and their card (`panels.showMeasure`).
export function createMeasure(model, state, v, panels, button) {
  const colour = colours.measure;
  const a = model.a;
  const body = document.body;
  // Dashed, so that the measure is told apart from the model's own lines of any colour.
  const lineMaterial = new LineMaterial({ color: colour, linewidth: 2.5, depthTest: false, transparent: true,
    dashed: true, dashSize: v.diag / 120, gapSize: v.diag / 200 });
  const dotMaterial = new THREE.PointsMaterial({ color: colour, size: 12, sizeAttenuation: false, depthTest: false,
    transparent: true });
  v.lineMaterials.push(lineMaterial);
  let marks = null;
  return function setMeasure(nodes) {
    state.measure = nodes;
    button.classList.toggle('on', !!nodes);
    if (marks) {
      v.scene.remove(marks);
      marks.traverse((o) => o.geometry?.dispose());
      marks = null;
    }
    const ids = nodes ? nodes.map((n) => a.node_id[n]) : null;
    const p = nodes ? nodes.map((n) => Array.from(a.node_xyz.subarray(3 * n, 3 * n + 3))) : [];
    const m = measurePoints(p);
    panels.showMeasure(ids, m);
    body.dataset.measured = ids ? ids.join(' ') : '';
    body.dataset.distance = m.distance !== undefined ? String(m.distance) : '';
    body.dataset.vector = m.vector ? m.vector.map(String).join(' ') : '';
    body.dataset.angle = m.angle !== undefined ? String(m.angle) : '';
    if (p.length) {
      marks = new THREE.Group();
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.Float32BufferAttribute(p.flat(), 3));
      const dots = new THREE.Points(g, dotMaterial);
      dots.renderOrder = 11;
      marks.add(dots);
      if (p.length >= 2) {
        const segs = [...p[0], ...p[1]];
        if (p.length >= 3) segs.push(...p[2], ...p[0], ...p[2], ...p[1]);
        const lg = new LineSegmentsGeometry();
        lg.setPositions(segs);
        const lines = new LineSegments2(lg, lineMaterial);
        lines.computeLineDistances();
        lines.renderOrder = 11;
        marks.add(lines);
      }
      v.scene.add(marks);
    }
    v.render();
  };
}
