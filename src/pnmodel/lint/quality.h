// Element geometry and shape quality: lengths, areas, volumes, and the
// scaled Jacobians computed the way the Verdict library computes them, so
// that the numbers agree with a mesh quality filter run on the exported grid.
// Nodes are given in VTK order (the order of the element records).
#pragma once

#include <array>
#include <cmath>

namespace pngen::inspect {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm2(Vec3 a) { return dot(a, a); }
inline double norm(Vec3 a) { return std::sqrt(dot(a, a)); }

/// Scaled Jacobian of a hexahedron: the least, over the eight corners and the
/// centre, of the Jacobian determinant divided by the lengths of its three
/// edge vectors. 1 for a cube, 0 or less for a degenerate or inverted brick;
/// a huge value (as Verdict gives) when an edge has zero length.
double hex_scaled_jacobian(const std::array<Vec3, 8>& p);
struct HexMeasure {
  double volume = 0;   ///< as hex_volume
  bool below = false;  ///< hex_scaled_jacobian(p) < q, or undefined (an edge of zero length)
};
/// The volume, and whether the scaled Jacobian is below q, in one pass without roots.
HexMeasure hex_measure(const std::array<Vec3, 8>& p, double q);
/// A first look at a brick in single precision, from its corners' x, y and z:
/// `good` when every corner and the centre have a positive Jacobian and a
/// scaled Jacobian clearly (by 1e-4) at or above q, and the volume. Anything
/// else wants the double-precision measures.
struct HexGlance {
  double volume = 0;
  bool good = false;
};
HexGlance hex_glance(const float (&x)[8], const float (&y)[8], const float (&z)[8], double q);
/// Volume of the trilinear hexahedron (its faces may be warped); negative when inverted.
double hex_volume(const std::array<Vec3, 8>& p);

/// Scaled Jacobian of a tetrahedron from its four corners: sqrt(2) x the
/// Jacobian determinant over the largest product of the three edge lengths
/// at a corner; 1 for the regular tetrahedron.
double tet_scaled_jacobian(const std::array<Vec3, 4>& p);
/// Signed volume of a tetrahedron from its four corners.
double tet_volume(const std::array<Vec3, 4>& p);

/// Scaled Jacobian of a quadrilateral: the least corner area, measured along
/// the quad's centre normal, over the product of the corner's two edge
/// lengths. A quad whose fourth corner repeats the third is measured as the
/// triangle; one with another zero-length edge gives 0.
double quad_scaled_jacobian(const std::array<Vec3, 4>& p);
/// Scaled Jacobian of a triangle in space: 2/sqrt(3) x twice its area over
/// the largest product of two edge lengths (never negative).
double tri_scaled_jacobian(const std::array<Vec3, 3>& p);

/// Area of a quadrilateral (half the length of the cross product of its diagonals).
double quad_area(const std::array<Vec3, 4>& p);
/// The larger of the angles, in degrees, between the normals of the two
/// triangles each diagonal cuts the quad into: 0 for a flat quad.
double quad_warp_degrees(const std::array<Vec3, 4>& p);

}  // namespace pngen::inspect
