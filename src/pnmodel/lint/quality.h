// Element geometry and shape quality: lengths, areas, volumes, and the
// scaled Jacobians computed the way the Verdict library computes them, so
// that the numbers agree with a mesh quality filter run on the exported grid.
// Nodes are given in VTK order (the order of the element records).
#pragma once

#include <array>
#include <cmath>

namespace pngen::pnmodel {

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
/// The limits a brick is looked at against in its first look.
struct HexLimits {
  double q = 0.2;         ///< scaled Jacobian at least
  double aspect = 1e300;  ///< Max Edge Ratio at most
  double skew = 1e300;    ///< at most
  double taper = 1e300;   ///< at most
};
/// A first look at a brick in single precision, from its corners' x, y and z:
/// `good` when every corner and the centre have a positive Jacobian and a
/// scaled Jacobian clearly (by 1e-4) at or above the limit, and its aspect
/// ratio, skew and taper clearly below theirs; and the volume. Anything else
/// wants the double-precision measures.
struct HexGlance {
  double volume = 0;
  bool good = false;
  float edge2[8] = {};  ///< the squared length of the shortest edge at each corner
};
HexGlance hex_glance(const float (&x)[8], const float (&y)[8], const float (&z)[8], const HexLimits& lim);
/// The first look at four bricks at once: corner k of brick j at (x[k][j], y[k][j], z[k][j]).
/// out[j] holds the very numbers that hex_glance gives for brick j, each worked out by the same
/// operations in the same order (one brick a lane instead of one corner a lane).
void hex_glance4(const float (&x)[8][4], const float (&y)[8][4], const float (&z)[8][4], const HexLimits& lim,
                 HexGlance (&out)[4]);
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

// Shape measures beyond the scaled Jacobian, as Verdict defines them (the
// names of ParaView's Mesh Quality filter in brackets).

/// A quadrilateral's aspect ratio (Aspect Ratio: half its longest edge times its
/// perimeter over the areas of the parallelograms at its second and fourth
/// corners; 1 for a square), skew (Skew:
/// the |cosine| of the angle between its two principal axes), taper (Taper:
/// the length of its cross derivative over the shorter principal axis), and its
/// smallest and largest corner angles in degrees (Minimum Angle, Maximum
/// Angle). A quad whose fourth corner repeats the third is measured as the
/// triangle for its angles.
struct QuadShape {
  double aspect = 0, skew = 0, taper = 0, min_angle = 0, max_angle = 0;
};
QuadShape quad_shape(const std::array<Vec3, 4>& p);
/// A triangle's aspect ratio (Aspect Ratio: sqrt(3)/6 x its longest edge
/// times its perimeter over twice its area; 1 for the equilateral one) and
/// its smallest and largest angles in degrees.
struct TriShape {
  double aspect = 0, min_angle = 0, max_angle = 0;
};
TriShape tri_shape(const std::array<Vec3, 3>& p);
/// A hexahedron's aspect ratio (Max Edge Ratio: the longest over the
/// shortest of its three principal axes, the mean edge vectors of its three
/// directions), skew (Skew: the largest |cosine| between two principal axes)
/// and taper (Taper: the largest cross derivative over the shorter of the two
/// principal axes it joins).
struct HexShape {
  double aspect = 0, skew = 0, taper = 0;
};
HexShape hex_shape(const std::array<Vec3, 8>& p);
/// A tetrahedron's aspect ratio (Aspect Ratio: sqrt(6)/12 x its longest edge
/// times the sum of its face areas over its volume, times 6; 1 for the regular
/// one) and its smallest dihedral angle in degrees (Minimum Angle).
struct TetShape {
  double aspect = 0, min_angle = 0;
};
TetShape tet_shape(const std::array<Vec3, 4>& p);

/// Area of a quadrilateral (half the length of the cross product of its diagonals).
double quad_area(const std::array<Vec3, 4>& p);
/// The larger of the angles, in degrees, between the normals of the two
/// triangles each diagonal cuts the quad into: 0 for a flat quad. (Verdict's
/// Warpage is the cube of its cosine.)
double quad_warp_degrees(const std::array<Vec3, 4>& p);

}  // namespace pngen::pnmodel
