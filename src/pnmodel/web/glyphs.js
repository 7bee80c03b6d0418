// Supports (a cone against every held translation, a ring round every held
// rotation) and loads (arrows for forces, double arrows for moments), drawn
// as instanced meshes so that thousands of them stay cheap.
import * as THREE from 'three';
import { colours } from 'pnview/palette';
import { caseLoads } from 'pnview/data';

const axes = [new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, 1)];
const yAxis = new THREE.Vector3(0, 1, 0);
const zAxis = new THREE.Vector3(0, 0, 1);

function instanced(geometry, colour, count) {
  const mesh = new THREE.InstancedMesh(geometry, new THREE.MeshLambertMaterial({ color: colour }), Math.max(count, 1));
  mesh.count = count;
  mesh.raycast = () => {};
  return mesh;
}

/// One marker per node restrained in a degree of freedom the model uses; `size` is the glyph length in model units.
export function buildSupports(model, size) {
  const { node_bc: raw, node_xyz: xyz } = model.a;
  // Only the degrees of freedom the model's elements have (the header's mask) are shown.
  const mask = model.meta.bcmask;
  const bc = raw.map((b) => b & mask);
  let ncones = 0, nrings = 0, nodes = 0;
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!bc[i]) continue;
    ++nodes;
    for (let d = 0; d < 3; ++d) {
      if (bc[i] & (32 >> d)) ++ncones;
      if (bc[i] & (4 >> d)) ++nrings;
    }
  }
  const cone = new THREE.ConeGeometry(0.3 * size, size, 12);
  const ring = new THREE.TorusGeometry(0.45 * size, 0.08 * size, 6, 20);
  const cones = instanced(cone, colours.support, ncones);
  const rings = instanced(ring, colours.supportRing, nrings);
  const m = new THREE.Matrix4(), q = new THREE.Quaternion(), p = new THREE.Vector3(), one = new THREE.Vector3(1, 1, 1);
  let c = 0, r = 0;
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!bc[i]) continue;
    const at = new THREE.Vector3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    for (let d = 0; d < 3; ++d) {
      if (bc[i] & (32 >> d)) {
        // The cone's tip touches the node from the negative side of the axis.
        q.setFromUnitVectors(yAxis, axes[d]);
        p.copy(at).addScaledVector(axes[d], -0.5 * size);
        cones.setMatrixAt(c++, m.compose(p, q, one));
      }
      if (bc[i] & (4 >> d)) {
        q.setFromUnitVectors(zAxis, axes[d]);
        rings.setMatrixAt(r++, m.compose(at, q, one));
      }
    }
  }
  const group = new THREE.Group();
  group.add(cones, rings);
  return { object: group, nodes };
}

/// Arrows of load case `c` (0-based). `length` is the longest arrow in model units.
export function buildLoads(model, c, length, centre) {
  const xyz = model.a.node_xyz;
  const loads = caseLoads(model, c);
  let fmax = 0, mmax = 0, nf = 0, nm = 0;
  const F = [0, 0, 0], M = [0, 0, 0];
  for (const [n, v] of loads) {
    const fl = Math.hypot(...v.f), ml = Math.hypot(...v.m);
    fmax = Math.max(fmax, fl);
    mmax = Math.max(mmax, ml);
    if (fl > 0) ++nf;
    if (ml > 0) ++nm;
    // Moments about the origin, as the model check reports them.
    const r = [xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]];
    for (let d = 0; d < 3; ++d) F[d] += v.f[d];
    M[0] += r[1] * v.f[2] - r[2] * v.f[1] + v.m[0];
    M[1] += r[2] * v.f[0] - r[0] * v.f[2] + v.m[1];
    M[2] += r[0] * v.f[1] - r[1] * v.f[0] + v.m[2];
  }
  const head = 0.22 * length, radius = 0.025 * length;
  const shaftGeo = new THREE.CylinderGeometry(radius, radius, 1, 8).translate(0, 0.5, 0);
  const headGeo = new THREE.ConeGeometry(2.2 * radius, head, 12).translate(0, -0.5 * head, 0);
  const fShaft = instanced(shaftGeo, colours.force, nf), fHead = instanced(headGeo, colours.force, nf);
  const mShaft = instanced(shaftGeo, colours.moment, nm), mHead = instanced(headGeo, colours.moment, 2 * nm);
  const m4 = new THREE.Matrix4(), q = new THREE.Quaternion(), u = new THREE.Vector3(), p = new THREE.Vector3();
  const lenOf = (v, vmax) => Math.max(0.25, v / vmax) * length;
  let kf = 0, km = 0;
  for (const [n, v] of loads) {
    const at = new THREE.Vector3(xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]);
    const fl = Math.hypot(...v.f);
    if (fl > 0) {
      // A force arrow ends at its node.
      const L = lenOf(fl, fmax);
      u.set(...v.f).divideScalar(fl);
      q.setFromUnitVectors(yAxis, u);
      p.copy(at).addScaledVector(u, -L);
      fShaft.setMatrixAt(kf, m4.compose(p, q, new THREE.Vector3(1, Math.max(L - head, 0), 1)));
      fHead.setMatrixAt(kf++, m4.compose(at, q, new THREE.Vector3(1, 1, 1)));
    }
    const ml = Math.hypot(...v.m);
    if (ml > 0) {
      // A moment arrow starts at its node and carries two heads at its far end.
      const L = lenOf(ml, mmax);
      u.set(...v.m).divideScalar(ml);
      q.setFromUnitVectors(yAxis, u);
      mShaft.setMatrixAt(km, m4.compose(at, q, new THREE.Vector3(1, Math.max(L - head, 0), 1)));
      p.copy(at).addScaledVector(u, L);
      mHead.setMatrixAt(2 * km, m4.compose(p, q, new THREE.Vector3(1, 1, 1)));
      p.copy(at).addScaledVector(u, L - 0.6 * head);
      mHead.setMatrixAt(2 * km + 1, m4.compose(p, q, new THREE.Vector3(1, 1, 1)));
      ++km;
    }
  }
  const group = new THREE.Group();
  group.add(fShaft, fHead, mShaft, mHead);
  // The resultant force, drawn at the model's centre.
  const Fl = Math.hypot(...F);
  if (Fl > 0) {
    const rShaft = instanced(shaftGeo, colours.resultant, 1), rHead = instanced(headGeo, colours.resultant, 1);
    u.set(...F).divideScalar(Fl);
    q.setFromUnitVectors(yAxis, u);
    p.copy(centre).addScaledVector(u, -length);
    rShaft.setMatrixAt(0, m4.compose(p, q, new THREE.Vector3(1.6, length - head, 1.6)));
    rHead.setMatrixAt(0, m4.compose(centre, q, new THREE.Vector3(1.6, 1.6, 1.6)));
    group.add(rShaft, rHead);
  }
  return { object: group, nodes: loads.size, forces: nf, moments: nm, resultant: { F, M }, fmax, mmax };
}
