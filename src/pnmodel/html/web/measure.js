// Measuring between picked nodes: the distance and the vector from the first
// to the second, and with a third node the angle at it, between the first two
// as seen from there.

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
