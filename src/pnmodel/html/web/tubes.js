// Beams as tubes: a round bar of the beam's cross-section area (radius
// sqrt(A / pi), times a scale) along each beam, one merged mesh per group,
// coloured as the beam is. A beam whose section gives no area keeps its line.
import * as THREE from 'three';

const SIDES = 10;

/// Tubes of the line elements `lines` (line numbers of the page) that have an area;
/// @return {mesh, lines (those drawn as tubes), triLine (per triangle, its line)} or null.
export function buildTubes(model, lines, scale, material) {
  const a = model.a;
  if (!a.elem_area) return null;
  const xyz = a.node_xyz;
  const chosen = lines.filter((l) => a.elem_area[a.line_elem[l]] > 0);
  if (!chosen.length) return null;
  // Per tube SIDES quads round it, and a cap at each end.
  const perTube = 6 * SIDES + 2 * 3 * SIDES;
  const pos = new Float32Array(chosen.length * perTube * 3);
  const nrm = new Float32Array(chosen.length * perTube * 3);
  const triLine = new Int32Array(chosen.length * perTube / 3);
  const p0 = new THREE.Vector3(), p1 = new THREE.Vector3(), axis = new THREE.Vector3();
  const u = new THREE.Vector3(), w = new THREE.Vector3(), back = new THREE.Vector3();
  const ring0 = [], ring1 = [], normals = [];
  for (let k = 0; k < SIDES; ++k) ring0.push(new THREE.Vector3()), ring1.push(new THREE.Vector3()), normals.push(new THREE.Vector3());
  let at = 0, t = 0;
  const put = (v, n) => {
    pos[at] = v.x, pos[at + 1] = v.y, pos[at + 2] = v.z;
    nrm[at] = n.x, nrm[at + 1] = n.y, nrm[at + 2] = n.z;
    at += 3;
  };
  for (const l of chosen) {
    const i = a.line_nodes[2 * l], j = a.line_nodes[2 * l + 1];
    p0.set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    p1.set(xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2]);
    axis.subVectors(p1, p0);
    const len = axis.length();
    const r = Math.sqrt(a.elem_area[a.line_elem[l]] / Math.PI) * scale;
    if (len > 0) axis.divideScalar(len);
    else axis.set(0, 0, 1);
    // Any two directions across the axis.
    if (Math.abs(axis.x) < 0.9) u.set(1, 0, 0);
    else u.set(0, 1, 0);
    u.cross(axis).normalize();
    w.crossVectors(axis, u);
    for (let k = 0; k < SIDES; ++k) {
      const th = 2 * Math.PI * k / SIDES;
      normals[k].copy(u).multiplyScalar(Math.cos(th)).addScaledVector(w, Math.sin(th));
      ring0[k].copy(p0).addScaledVector(normals[k], r);
      ring1[k].copy(p1).addScaledVector(normals[k], r);
    }
    for (let k = 0; k < SIDES; ++k) {
      const q = (k + 1) % SIDES;
      put(ring0[k], normals[k]); put(ring0[q], normals[q]); put(ring1[q], normals[q]);
      put(ring0[k], normals[k]); put(ring1[q], normals[q]); put(ring1[k], normals[k]);
    }
    back.copy(axis).negate();
    for (let k = 0; k < SIDES; ++k) {
      const q = (k + 1) % SIDES;
      put(p0, back); put(ring0[q], back); put(ring0[k], back);
      put(p1, axis); put(ring1[k], axis); put(ring1[q], axis);
    }
    for (let k = 0; k < perTube / 3; ++k) triLine[t++] = l;
  }
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  geo.setAttribute('normal', new THREE.BufferAttribute(nrm, 3));
  geo.setAttribute('color', new THREE.BufferAttribute(new Float32Array(pos.length), 3));
  geo.computeBoundingSphere();
  const mesh = new THREE.Mesh(geo, material);
  mesh.userData = { kind: 'tubes', triLine };
  return { mesh, lines: chosen, triLine };
}

/// Colours the tubes: `colourOfLine(l)` gives a THREE.Color per line.
export function colourTubes(tubes, colourOfLine) {
  const col = tubes.mesh.geometry.attributes.color;
  const { triLine } = tubes;
  for (let t = 0; t < triLine.length; ++t) {
    const c = colourOfLine(triLine[t]);
    for (let k = 0; k < 3; ++k) col.setXYZ(3 * t + k, c.r, c.g, c.b);
  }
  col.needsUpdate = true;
}
