// Supports (a cone against every held translation, a ring round every held
// rotation) and loads (arrows for forces, double arrows for moments), each
// kind merged into one mesh so that thousands of them stay cheap to draw.
import * as THREE from 'three';
import { colours } from 'pnview/palette';
import { caseLoads } from 'pnview/data';

const axes = [new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, 1)];
const yAxis = new THREE.Vector3(0, 1, 0);
const zAxis = new THREE.Vector3(0, 0, 1);

/// Copies of `template` placed by `matrices`, merged into one mesh: software
/// renderers draw one large plain mesh much faster than many instances.
function merged(template, matrices, colour) {
  const pos = template.attributes.position, nrm = template.attributes.normal, idx = template.index;
  const nv = pos.count, ni = idx.count, n = matrices.length;
  const P = new Float32Array(n * nv * 3), N = new Float32Array(n * nv * 3);
  const I = n * nv > 65535 ? new Uint32Array(n * ni) : new Uint16Array(n * ni);
  const v = new THREE.Vector3(), normal = new THREE.Matrix3();
  matrices.forEach((m, k) => {
    normal.getNormalMatrix(m);
    for (let i = 0; i < nv; ++i) {
      v.fromBufferAttribute(pos, i).applyMatrix4(m).toArray(P, 3 * (k * nv + i));
      v.fromBufferAttribute(nrm, i).applyMatrix3(normal).normalize().toArray(N, 3 * (k * nv + i));
    }
    for (let j = 0; j < ni; ++j) I[k * ni + j] = idx.getX(j) + k * nv;
  });
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.BufferAttribute(P, 3));
  g.setAttribute('normal', new THREE.BufferAttribute(N, 3));
  g.setIndex(new THREE.BufferAttribute(I, 1));
  const mesh = new THREE.Mesh(g, new THREE.MeshLambertMaterial({ color: colour }));
  mesh.raycast = () => {};
  mesh.visible = n > 0;
  return mesh;
}

/// One marker per node that pnmodel marks as a support (restrained in a degree of freedom the
/// model uses, not inside a solid, not a node that only orients elements); `size` is the glyph
/// length in model units.
export function buildSupports(model, size) {
  const { node_bc: raw, node_xyz: xyz, node_role: role } = model.a;
  // Only the degrees of freedom the model's elements have (the header's mask) are shown.
  const mask = model.meta.bcmask;
  const bc = raw.map((b, i) => (role[i] & 4 ? b & mask : 0));
  let ncones = 0, nrings = 0, nodes = 0;
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!bc[i]) continue;
    ++nodes;
    for (let d = 0; d < 3; ++d) {
      if (bc[i] & (32 >> d)) ++ncones;
      if (bc[i] & (4 >> d)) ++nrings;
    }
  }
  // A node held in every direction the model has gets one block instead of a cone per direction.
  const fixed = (b) => b === mask && mask !== 0;
  const cone = new THREE.ConeGeometry(0.3 * size, size, ncones > 5000 ? 4 : 10, 1, true);
  const block = new THREE.BoxGeometry(0.9 * size, 0.9 * size, 0.9 * size);
  const ring = new THREE.TorusGeometry(0.45 * size, 0.08 * size, 4, nrings > 5000 ? 8 : 16);
  const coneAt = [], ringAt = [], blockAt = [];
  const q = new THREE.Quaternion(), p = new THREE.Vector3(), one = new THREE.Vector3(1, 1, 1);
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!bc[i]) continue;
    const at = new THREE.Vector3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    if (fixed(bc[i])) {
      blockAt.push(new THREE.Matrix4().makeTranslation(at.x, at.y, at.z));
      continue;
    }
    for (let d = 0; d < 3; ++d) {
      if (bc[i] & (32 >> d)) {
        // The cone's tip touches the node from the negative side of the axis.
        q.setFromUnitVectors(yAxis, axes[d]);
        p.copy(at).addScaledVector(axes[d], -0.5 * size);
        coneAt.push(new THREE.Matrix4().compose(p, q, one));
      }
      if (bc[i] & (4 >> d)) {
        q.setFromUnitVectors(zAxis, axes[d]);
        ringAt.push(new THREE.Matrix4().compose(at, q, one));
      }
    }
  }
  const group = new THREE.Group();
  group.add(merged(cone, coneAt, colours.support), merged(ring, ringAt, colours.supportRing),
    merged(block, blockAt, colours.support));
  return { object: group, nodes };
}

/// Arrows of load case `c` (0-based). `length` is the longest arrow in model units.
export function buildLoads(model, c, length) {
  const xyz = model.a.node_xyz;
  const loads = caseLoads(model, c);
  let fmax = 0, mmax = 0, nf = 0, nm = 0;
  const F = [0, 0, 0], M = [0, 0, 0];
  // The resultant is drawn at the loaded nodes' centre, each weighted by its force.
  const centre = new THREE.Vector3();
  let weight = 0;
  for (const [n, v] of loads) {
    const fl = Math.hypot(...v.f), ml = Math.hypot(...v.m);
    fmax = Math.max(fmax, fl);
    mmax = Math.max(mmax, ml);
    if (fl > 0) ++nf;
    centre.x += fl * xyz[3 * n], centre.y += fl * xyz[3 * n + 1], centre.z += fl * xyz[3 * n + 2];
    weight += fl;
    if (ml > 0) ++nm;
    // Moments about the origin, as the model check reports them.
    const r = [xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]];
    for (let d = 0; d < 3; ++d) F[d] += v.f[d];
    M[0] += r[1] * v.f[2] - r[2] * v.f[1] + v.m[0];
    M[1] += r[2] * v.f[0] - r[0] * v.f[2] + v.m[1];
    M[2] += r[0] * v.f[1] - r[1] * v.f[0] + v.m[2];
  }
  if (weight > 0) centre.divideScalar(weight);
  const head = 0.22 * length, radius = 0.025 * length;
  const shaftGeo = new THREE.CylinderGeometry(radius, radius, 1, 8).translate(0, 0.5, 0);
  const headGeo = new THREE.ConeGeometry(2.2 * radius, head, 12).translate(0, -0.5 * head, 0);
  const fShaft = [], fHead = [], mShaft = [], mHead = [];
  const m4 = () => new THREE.Matrix4();
  const q = new THREE.Quaternion(), u = new THREE.Vector3(), p = new THREE.Vector3();
  const lenOf = (v, vmax) => Math.max(0.25, v / vmax) * length;
  for (const [n, v] of loads) {
    const at = new THREE.Vector3(xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]);
    const fl = Math.hypot(...v.f);
    if (fl > 0) {
      // A force arrow ends at its node.
      const L = lenOf(fl, fmax);
      u.set(...v.f).divideScalar(fl);
      q.setFromUnitVectors(yAxis, u);
      p.copy(at).addScaledVector(u, -L);
      fShaft.push(m4().compose(p, q, new THREE.Vector3(1, Math.max(L - head, 0), 1)));
      fHead.push(m4().compose(at, q, new THREE.Vector3(1, 1, 1)));
    }
    const ml = Math.hypot(...v.m);
    if (ml > 0) {
      // A moment arrow starts at its node and carries two heads at its far end.
      const L = lenOf(ml, mmax);
      u.set(...v.m).divideScalar(ml);
      q.setFromUnitVectors(yAxis, u);
      mShaft.push(m4().compose(at, q, new THREE.Vector3(1, Math.max(L - head, 0), 1)));
      p.copy(at).addScaledVector(u, L);
      mHead.push(m4().compose(p, q, new THREE.Vector3(1, 1, 1)));
      p.copy(at).addScaledVector(u, L - 0.6 * head);
      mHead.push(m4().compose(p, q, new THREE.Vector3(1, 1, 1)));
    }
  }
  const group = new THREE.Group();
  group.add(merged(shaftGeo, fShaft, colours.force), merged(headGeo, fHead, colours.force),
    merged(shaftGeo, mShaft, colours.moment), merged(headGeo, mHead, colours.moment));
  // The resultant force, ending at the weighted centre of the loaded nodes.
  const Fl = Math.hypot(...F);
  // With one loaded node the resultant is that node's load, already drawn.
  if (Fl > 0 && loads.size > 1) {
    u.set(...F).divideScalar(Fl);
    q.setFromUnitVectors(yAxis, u);
    p.copy(centre).addScaledVector(u, -length);
    group.add(merged(shaftGeo, [m4().compose(p, q, new THREE.Vector3(1.6, length - head, 1.6))], colours.resultant),
      merged(headGeo, [m4().compose(centre, q, new THREE.Vector3(1.6, 1.6, 1.6))], colours.resultant));
  }
  return { object: group, nodes: loads.size, forces: nf, moments: nm, resultant: { F, M }, fmax, mmax,
    centre: centre.toArray() };
}

function ringTexture() {
  const c = document.createElement('canvas');
  c.width = c.height = 64;
  const g = c.getContext('2d');
  g.strokeStyle = '#ffffff';
  g.lineWidth = 10;
  g.strokeRect(8, 8, 48, 48);
  g.beginPath();
  g.moveTo(32, 14); g.lineTo(32, 50); g.moveTo(14, 32); g.lineTo(50, 32);
  g.lineWidth = 6;
  g.stroke();
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.NoColorSpace;
  return t;
}

/// A marker (a square with a cross) at every node that only orients elements: a beam's or
/// plate's reference node, a boundary element's direction nodes.
export function buildReferenceMarks(model) {
  const { node_role: role, node_xyz: xyz } = model.a;
  const nodes = [];
  for (let i = 0; i < model.nodeCount; ++i) if ((role[i] & 3) === 2) nodes.push(i);
  const pos = new Float32Array(nodes.length * 3);
  nodes.forEach((n, i) => pos.set(xyz.subarray(3 * n, 3 * n + 3), 3 * i));
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  const points = new THREE.Points(geo, new THREE.PointsMaterial({
    size: 13, sizeAttenuation: false, color: colours.reference, map: ringTexture(), alphaTest: 0.5, depthTest: true,
  }));
  points.raycast = () => {};
  points.visible = false;
  return { object: points, nodes };
}
