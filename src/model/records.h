// Every record of the model file, declared once: the LONG form is what the
// program fills, the SHORT form what a 16-bit file holds, and the field list
// fixes the byte image of both.
#pragma once

#include <array>
#include <cstdint>

#include "model/codec.h"

namespace pngen {

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;

// ---- main header ---------------------------------------------------------

/// The main header: counts, offsets and options of the whole file, written first and again at the end.
struct LONG_MAIN_HDR {
  i16 len = 0, version = 0;
  i32 ghlen = 0, txtlen = 0, nsnodes = 0, nnodes = 0, ngroups = 0, nlcase = 0, nfmlc = 0;
  i16 flaux = 0, dview = 0, nfreq = 0, flags = 0, ndyn = 0, nad = 0;
  i32 keqb = 0, nrsc = 0;
  float grav = 0;
  fpoint3st xref;
  i16 bcmask = 0, idmax = 0;
  i32 lchoff = 0, runid = 0, ll = 0;
};
struct SHORT_MAIN_HDR {
  i16 len = 0, version = 0, ghlen = 0, txtlen = 0;
  u16 nsnodes = 0, nnodes = 0;
  i16 ngroups = 0, nlcase = 0;
  u16 nfmlc = 0;
  i16 flaux = 0, dview = 0, nfreq = 0, flags = 0, ndyn = 0, nad = 0, keqb = 0, nrsc = 0;
  float grav = 0;
  fpoint3st xref;
  i16 bcmask = 0, idmax = 0;
  i32 lchoff = 0, runid = 0;
  i16 ll = 0;
};
PNGEN_PAIR(MAIN_HDR, 84, 64, PF(len), PF(version), PF(ghlen), PF(txtlen), PF(nsnodes), PF(nnodes), PF(ngroups),
           PF(nlcase), PF(nfmlc), PF(flaux), PF(dview), PF(nfreq), PF(flags), PF(ndyn), PF(nad), PF(keqb), PF(nrsc),
           PF(grav), PF(xref), PF(bcmask), PF(idmax), PF(lchoff), PF(runid), PF(ll));

// ---- nodal section -------------------------------------------------------

/// A node with at least one slaved degree of freedom, once per such code.
struct LONG_SPECIAL_NODE {
  i32 node = 0, dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, rz = 0;
};
struct SHORT_SPECIAL_NODE {
  u16 node = 0, dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, rz = 0;
};
PNGEN_PAIR(SPECIAL_NODE, 28, 14, PF(node), PF(dx), PF(dy), PF(dz), PF(rx), PF(ry), PF(rz));

/// The node record, the same in both variants.
struct fnodest {
  fpoint3st ptt;
  u8 bc = 0, flags = 0;
  float temp = 0;
};
PNGEN_RECORD(fnodest, 18, RF(ptt), RF(bc), RF(flags), RF(temp));

// ---- group header, factor records, array headers -------------------------

/// The group header: the element type, counts and sizes of one element group and where its parts start.
struct LONG_FGROUP_HDR {
  i32 type = 0, nele = 0, fixlen = 0, narray = 0, proplen = 0, numnode = 0, arrayoff = 0, propoff = 0;
};
struct SHORT_FGROUP_HDR {
  i16 type = 0;
  u16 nele = 0;
  i16 fixlen = 0, narray = 0, proplen = 0;
  u16 numnode = 0, arrayoff = 0, propoff = 0;
};
PNGEN_PAIR(FGROUP_HDR, 32, 16, PF(type), PF(nele), PF(fixlen), PF(narray), PF(proplen), PF(numnode), PF(arrayoff),
           PF(propoff));

using factor4 = std::array<float, 4>;

/// The element factor record of a structural group: gravity, thermal and
/// pressure factors per element load case, and the control card.
struct LONG_ELFACTOR {
  factor4 Xgrav{}, Ygrav{}, Zgrav{}, Therm{}, Press{};
  i16 flags = 0;
  std::array<i32, 18> npar{};
};
struct SHORT_ELFACTOR {
  factor4 Xgrav{}, Ygrav{}, Zgrav{}, Therm{}, Press{};
  i16 flags = 0;
  std::array<i16, 18> npar{};
};
PNGEN_PAIR(ELFACTOR, 154, 118, PF(Xgrav), PF(Ygrav), PF(Zgrav), PF(Therm), PF(Press), PF(flags), PF(npar));

/// The thermal element factor record: convection, radiation and heat
/// generation factors per element load case, and the control card.
struct LONG_TELFACTOR {
  factor4 Conv{}, Rad{}, Heat{};
  i16 flags = 0;
  std::array<i32, 18> npar{};
};
struct SHORT_TELFACTOR {
  factor4 Conv{}, Rad{}, Heat{};
  i16 flags = 0;
  std::array<i16, 18> npar{};
};
PNGEN_PAIR(TELFACTOR, 122, 86, PF(Conv), PF(Rad), PF(Heat), PF(flags), PF(npar));

/// Announces one property array: item count and item size. Built in either
/// form directly; there is no narrowing converter for it.
struct LONG_FARRAY_HDR {
  i32 nitems = 0, nbytes = 0;
};
struct SHORT_FARRAY_HDR {
  u16 nitems = 0;
  i16 nbytes = 0;
};
PNGEN_PAIR(FARRAY_HDR, 8, 4, PF(nitems), PF(nbytes));

// ---- material records (one form) ------------------------------------------

/// A truss (type 1) material set.
struct TY1_MAT {
  float E = 0, Alpha = 0, Wden = 0, Area = 0;
};
PNGEN_RECORD(TY1_MAT, 16, RF(E), RF(Alpha), RF(Wden), RF(Area));

/// A beam (type 2) material set.
struct TY2_MAT {
  float E = 0, GN = 0, Wden = 0, Alpha1 = 0, Alpha2 = 0, Alpha3 = 0, Tref = 0;
};
PNGEN_RECORD(TY2_MAT, 28, RF(E), RF(GN), RF(Wden), RF(Alpha1), RF(Alpha2), RF(Alpha3), RF(Tref));

/// A beam cross-section property set.
struct TY2_GR1 {
  float A1 = 0, S2 = 0, S3 = 0, T1 = 0, I2 = 0, I3 = 0, Z2 = 0, Z3 = 0;
};
PNGEN_RECORD(TY2_GR1, 32, RF(A1), RF(S2), RF(S3), RF(T1), RF(I2), RF(I3), RF(Z2), RF(Z3));

/// A beam end-offset set: force and moment points of ends i and j.
struct TY2_GR2 {
  fpoint3st fiptt, miptt, fjptt, mjptt;
};
PNGEN_RECORD(TY2_GR2, 48, RF(fiptt), RF(miptt), RF(fjptt), RF(mjptt));

/// A beam coded entry: its code number and eight values.
struct TY2_GR3 {
  i16 NCL = 0;
  std::array<float, 8> STIL{};
};
PNGEN_RECORD(TY2_GR3, 34, RF(NCL), RF(STIL));

/// A membrane or 2-D solid (types 3, 4) material header: its first temperature point and their count.
struct TY3_MAT {
  i16 ITC = 0, NTC = 0;
  float Wden = 0, Wang = 0;
};
PNGEN_RECORD(TY3_MAT, 12, RF(ITC), RF(NTC), RF(Wden), RF(Wang));

/// One temperature point of a membrane or 2-D solid material.
struct TY3_TEMP {
  float temp = 0, En = 0, Es = 0, Et = 0, Muns = 0, Munt = 0, Must = 0, Gns = 0, Alphan = 0, Alphas = 0, Alphat = 0;
};
PNGEN_RECORD(TY3_TEMP, 44, RF(temp), RF(En), RF(Es), RF(Et), RF(Muns), RF(Munt), RF(Must), RF(Gns), RF(Alphan),
             RF(Alphas), RF(Alphat));

/// A brick or tetrahedron (types 5, 9) material set.
struct TY5_MAT {
  float EE = 0, Mu = 0, Wden = 0, Alpha = 0, Gn = 0;
};
PNGEN_RECORD(TY5_MAT, 20, RF(EE), RF(Mu), RF(Wden), RF(Alpha), RF(Gn));

/// A brick or tetrahedron face load entry.
struct TY5_GR2 {
  i16 ltype = 0, iface = 0;
  float value = 0, yref = 0;
};
PNGEN_RECORD(TY5_GR2, 12, RF(ltype), RF(iface), RF(value), RF(yref));

/// A plate/shell (type 6) material set.
struct TY6_MAT {
  float Ctwm = 0, Wden = 0, Alpha1 = 0, Alpha2 = 0, C11 = 0, C12 = 0, C1s = 0, C22 = 0, C2s = 0, G = 0;
};
PNGEN_RECORD(TY6_MAT, 40, RF(Ctwm), RF(Wden), RF(Alpha1), RF(Alpha2), RF(C11), RF(C12), RF(C1s), RF(C22), RF(C2s),
             RF(G));

/// A gap (type 14) material set: its stiffness.
struct TY14_MAT {
  float Stiff = 0;
};
PNGEN_RECORD(TY14_MAT, 4, RF(Stiff));

/// A thin composite (type 15) material set.
struct TY15_MAT {
  std::array<float, 8> C{};
  std::array<float, 7> Alpha{};
};
PNGEN_RECORD(TY15_MAT, 60, RF(C), RF(Alpha));

/// A thick sandwich composite (type 16) material set.
struct TY16_MAT {
  std::array<float, 10> C{};
  std::array<float, 9> Alpha{};
};
PNGEN_RECORD(TY16_MAT, 76, RF(C), RF(Alpha));

/// A composite laminate header: first layer, layer count, core.
struct TY15_LAMH {
  i16 offset = 0, nlay = 0, core = 0;
};
PNGEN_RECORD(TY15_LAMH, 6, RF(offset), RF(nlay), RF(core));

/// One layer of a composite laminate.
struct TY15_LAMREC {
  i16 matid = 0;
  float thick = 0, theta = 0;
};
PNGEN_RECORD(TY15_LAMREC, 10, RF(matid), RF(thick), RF(theta));

/// A thermal or electrostatic (types 38 to 50) material header.
struct TY38_MAT {
  i16 ITC = 0, NTC = 0;
  float Wden = 0, Sboltz = 0, ATconv = 0;
};
PNGEN_RECORD(TY38_MAT, 16, RF(ITC), RF(NTC), RF(Wden), RF(Sboltz), RF(ATconv));

/// One temperature point of a thermal tetrahedron or brick material.
struct TY38_TEMP {
  float temp = 0, Ei = 0, Ej = 0, Ek = 0, Cp = 0;
};
PNGEN_RECORD(TY38_TEMP, 20, RF(temp), RF(Ei), RF(Ej), RF(Ek), RF(Cp));

/// One temperature point of a 2-D thermal material.
struct TY40_TEMP {
  float temp = 0, En = 0, Es = 0, Et = 0, Cp = 0;
};
PNGEN_RECORD(TY40_TEMP, 20, RF(temp), RF(En), RF(Es), RF(Et), RF(Cp));

/// A convection and radiation set of the thermal tetrahedra (type 38, 48).
struct TY38_MCOL {
  float Tconv = 0, Cconv = 0, Trad = 0, Crad = 0, Hgen = 0, dum = 0;
};
PNGEN_RECORD(TY38_MCOL, 24, RF(Tconv), RF(Cconv), RF(Trad), RF(Crad), RF(Hgen), RF(dum));

/// Material axis: three node numbers, each kept to 16 bits when read.
struct LONG_TY39_MAXIS {
  i32 nc = 0, ni = 0, nj = 0;
};
struct SHORT_TY39_MAXIS {
  u16 nc = 0, ni = 0, nj = 0;
};
PNGEN_PAIR(TY39_MAXIS, 12, 6, PF(nc), PF(ni), PF(nj));
using LONG_TY38_MAXIS = LONG_TY39_MAXIS;
using SHORT_TY38_MAXIS = SHORT_TY39_MAXIS;

// ---- element records -----------------------------------------------------

/// Truss element (type 1).
struct LONG_TY1_PROP {
  i32 i = 0, j = 0;
  i16 Matid = 0;
  float Tref = 0;
};
struct SHORT_TY1_PROP {
  u16 i = 0, j = 0;
  i16 Matid = 0;
  float Tref = 0;
};
PNGEN_PAIR(TY1_PROP, 14, 10, PF(i), PF(j), PF(Matid, material), PF(Tref));

/// Beam element (type 2).
struct LONG_TY2_PROP {
  i32 i = 0, j = 0, k = 0;
  i16 Matid = 0, Areaid = 0;
  std::array<i16, 4> ilc{};
  i8 irel = 0, jrel = 0;
  fpoint3st idptt, jdptt;
};
struct SHORT_TY2_PROP {
  u16 i = 0, j = 0, k = 0;
  i16 Matid = 0, Areaid = 0;
  std::array<i16, 4> ilc{};
  i8 irel = 0, jrel = 0;
  fpoint3st idptt, jdptt;
};
PNGEN_PAIR(TY2_PROP, 50, 44, PF(i), PF(j), PF(k), PF(Matid, material), PF(Areaid, section), PF(ilc), PF(irel, release),
           PF(jrel, release), PF(idptt), PF(jdptt));

/// Membrane and 2-D solid element (types 3, 4).
struct LONG_TY3_PROP {
  i32 i = 0, j = 0, k = 0, l = 0;
  i16 Matid = 0;
  float Thick = 0, Wang = 0, Tref = 0, Presij = 0;
};
struct SHORT_TY3_PROP {
  u16 i = 0, j = 0, k = 0, l = 0;
  i16 Matid = 0;
  float Thick = 0, Wang = 0, Tref = 0, Presij = 0;
};
PNGEN_PAIR(TY3_PROP, 34, 26, PF(i), PF(j), PF(k), PF(l), PF(Matid, material), PF(Thick, thickness), PF(Wang), PF(Tref),
           PF(Presij));

/// Brick element (type 5).
struct LONG_TY5_PROP {
  std::array<i32, 8> n{};
  i16 Matid = 0;
  std::array<i16, 4> Sload{};
  i16 Iorder = 0;
  float Tref = 0;
};
struct SHORT_TY5_PROP {
  std::array<u16, 8> n{};
  i16 Matid = 0;
  std::array<i16, 4> Sload{};
  i16 Iorder = 0;
  float Tref = 0;
};
PNGEN_PAIR(TY5_PROP, 48, 32, PF(n), PF(Matid, material), PF(Sload), PF(Iorder), PF(Tref));

/// Plate/shell element (type 6).
struct LONG_TY6_PROP {
  i32 i = 0, j = 0, k = 0, l = 0, o = 0;
  i16 Matid = 0;
  float Thick = 0, Press = 0, TM = 0, TG = 0;
};
struct SHORT_TY6_PROP {
  u16 i = 0, j = 0, k = 0, l = 0, o = 0;
  i16 Matid = 0;
  float Thick = 0, Press = 0, TM = 0, TG = 0;
};
PNGEN_PAIR(TY6_PROP, 38, 28, PF(i), PF(j), PF(k), PF(l), PF(o), PF(Matid, material), PF(Thick, thickness),
           PF(Press, pressure), PF(TM), PF(TG));

/// 3-D boundary element (type 7).
struct LONG_TY7_PROP {
  i32 np = 0, i = 0, j = 0, k = 0, l = 0;
  i8 Tcode = 0, Rcode = 0;
  float SD = 0, SR = 0, Trace = 0;
};
struct SHORT_TY7_PROP {
  u16 np = 0, i = 0, j = 0, k = 0, l = 0;
  i8 Tcode = 0, Rcode = 0;
  float SD = 0, SR = 0, Trace = 0;
};
PNGEN_PAIR(TY7_PROP, 34, 24, PF(np), PF(i), PF(j), PF(k), PF(l), PF(Tcode), PF(Rcode), PF(SD), PF(SR), PF(Trace));

/// Tetrahedron element (type 9).
struct LONG_TY9_PROP {
  std::array<i32, 10> n{};
  i16 Matid = 0;
  std::array<i16, 4> Sload{};
  i16 Iorder = 0;
  float Tref = 0;
};
struct SHORT_TY9_PROP {
  std::array<u16, 10> n{};
  i16 Matid = 0;
  std::array<i16, 4> Sload{};
  i16 Iorder = 0;
  float Tref = 0;
};
PNGEN_PAIR(TY9_PROP, 56, 36, PF(n), PF(Matid, material), PF(Sload), PF(Iorder), PF(Tref));

/// Rigid element link (type 13): one record per node after the first.
struct LONG_TY13_PROP {
  i32 pri = 0, sec = 0, nb = 0;
  i16 nn = 0;
};
struct SHORT_TY13_PROP {
  u16 pri = 0, sec = 0, nb = 0;
  i16 nn = 0;
};
PNGEN_PAIR(TY13_PROP, 14, 8, PF(pri), PF(sec), PF(nb), PF(nn));

/// Gap element (type 14).
struct LONG_TY14_PROP {
  i32 i = 0, j = 0;
  i16 Matid = 0;
  float Stiff = 0;
  i16 Icode = 0;
};
struct SHORT_TY14_PROP {
  u16 i = 0, j = 0;
  i16 Matid = 0;
  float Stiff = 0;
  i16 Icode = 0;
};
PNGEN_PAIR(TY14_PROP, 16, 12, PF(i), PF(j), PF(Matid, material), PF(Stiff), PF(Icode));

/// Composite element (types 15, 16).
struct LONG_TY15_PROP {
  i32 i = 0, j = 0, k = 0, l = 0, Ncode = 0, Lamno = 0;
  float Angle = 0, Press = 0, Dtcur = 0, Tref = 0;
};
struct SHORT_TY15_PROP {
  u16 i = 0, j = 0, k = 0, l = 0;
  i16 Ncode = 0, Lamno = 0;
  float Angle = 0, Press = 0, Dtcur = 0, Tref = 0;
};
PNGEN_PAIR(TY15_PROP, 40, 28, PF(i), PF(j), PF(k), PF(l), PF(Ncode), PF(Lamno, section), PF(Angle), PF(Press, pressure),
           PF(Dtcur), PF(Tref));

/// Thermal or voltage boundary element (types 35, 45).
struct LONG_TY35_PROP {
  i32 np = 0;
  float Temp = 0, Trace = 0;
};
struct SHORT_TY35_PROP {
  u16 np = 0;
  float Temp = 0, Trace = 0;
};
PNGEN_PAIR(TY35_PROP, 12, 10, PF(np), PF(Temp), PF(Trace));

/// Thermal or electrostatic tetrahedron (types 38, 48).
struct LONG_TY38_PROP {
  std::array<i32, 10> n{};
  i16 Matid = 0, Maxis = 0, RSint = 0, Tint = 0;
  std::array<i16, 5> BCface{};
};
struct SHORT_TY38_PROP {
  std::array<u16, 10> n{};
  i16 Matid = 0, Maxis = 0, RSint = 0, Tint = 0;
  std::array<i16, 5> BCface{};
};
PNGEN_PAIR(TY38_PROP, 58, 38, PF(n), PF(Matid, material), PF(Maxis), PF(RSint), PF(Tint), PF(BCface));

/// Thermal or electrostatic brick (types 39, 49).
struct LONG_TY39_PROP {
  std::array<i32, 8> n{};
  i16 Matid = 0, Maxis = 0, RSint = 0, Tint = 0, BCface = 0;
  float Tconv = 0, Cconv = 0, Trad = 0, Crad = 0, HTgen = 0;
};
struct SHORT_TY39_PROP {
  std::array<u16, 8> n{};
  i16 Matid = 0, Maxis = 0, RSint = 0, Tint = 0, BCface = 0;
  float Tconv = 0, Cconv = 0, Trad = 0, Crad = 0, HTgen = 0;
};
PNGEN_PAIR(TY39_PROP, 62, 46, PF(n), PF(Matid, material), PF(Maxis), PF(RSint), PF(Tint), PF(BCface), PF(Tconv),
           PF(Cconv), PF(Trad), PF(Crad), PF(HTgen));

/// 2-D thermal or electrostatic element (types 40, 50).
struct LONG_TY40_PROP {
  i32 i = 0, j = 0, k = 0, l = 0;
  i16 Matid = 0, BCface = 0;
  float Tconv = 0, Cconv = 0, Trad = 0, Crad = 0, HTgen = 0, Thick = 0;
};
struct SHORT_TY40_PROP {
  u16 i = 0, j = 0, k = 0, l = 0;
  i16 Matid = 0, BCface = 0;
  float Tconv = 0, Cconv = 0, Trad = 0, Crad = 0, HTgen = 0, Thick = 0;
};
PNGEN_PAIR(TY40_PROP, 44, 36, PF(i), PF(j), PF(k), PF(l), PF(Matid, material), PF(BCface), PF(Tconv), PF(Cconv),
           PF(Trad), PF(Crad), PF(HTgen), PF(Thick, thickness));

// ---- load section --------------------------------------------------------

/// A load-case record: where its loads start, how many, and the four element load-case multipliers.
struct LONG_FLCASE {
  i32 offset = 0, number = 0;
  factor4 elm{};
  i32 flags = 0;
};
struct SHORT_FLCASE {
  u16 offset = 0, number = 0;
  factor4 elm{};
  i16 flags = 0;
};
PNGEN_PAIR(FLCASE, 28, 22, PF(offset), PF(number), PF(elm), PF(flags));

/// A nodal load: force and moment vectors at a node.
struct LONG_LCFM {
  i32 node = 0;
  fpoint3st fvec, mvec;
};
struct SHORT_LCFM {
  u16 node = 0;
  fpoint3st fvec, mvec;
};
PNGEN_PAIR(LCFM, 28, 26, PF(node), PF(fvec), PF(mvec));

/// The centrifugal load record (auxiliary).
struct LONG_AUX_CENTRIF {
  i32 len = 0, id = 0, lcase = 0, axis = 0;
  float rpm = 0;
  fpoint3st ptt;
};
struct SHORT_AUX_CENTRIF {
  i16 len = 0, id = 0, lcase = 0, axis = 0;
  float rpm = 0;
  fpoint3st ptt;
};
PNGEN_PAIR(AUX_CENTRIF, 32, 24, PF(len), PF(id), PF(lcase), PF(axis), PF(rpm), PF(ptt));

/// The modal control record of a frequency analysis (auxiliary).
struct LONG_AUX_MODE {
  i32 len = 0, id = 0, IFPR = 0, IFSS = 0, NITER = 0, NFO = 0, NSF = 0, NORTH = 0;
  float RTOL = 0, COFQ = 0, SHIFT = 0;
};
struct SHORT_AUX_MODE {
  i16 len = 0, id = 0, IFPR = 0, IFSS = 0, NITER = 0, NFO = 0, NSF = 0, NORTH = 0;
  float RTOL = 0, COFQ = 0, SHIFT = 0;
};
PNGEN_PAIR(AUX_MODE, 44, 28, PF(len), PF(id), PF(IFPR), PF(IFSS), PF(NITER), PF(NFO), PF(NSF), PF(NORTH), PF(RTOL),
           PF(COFQ), PF(SHIFT));

// ---- converters ------------------------------------------------------------
// Each fills the SHORT record from the LONG one: the low 16 bits of every
// 32-bit field, everything else copied.

inline void mhdr_long2short(const LONG_MAIN_HDR* longst, SHORT_MAIN_HDR* shortst) {
  *shortst = narrow<MAIN_HDR_pair>(*longst);
}
inline void ghdr_long2short(const LONG_FGROUP_HDR* longst, SHORT_FGROUP_HDR* shortst) {
  *shortst = narrow<FGROUP_HDR_pair>(*longst);
}
inline void specialnode_long2short(const LONG_SPECIAL_NODE* longst, SHORT_SPECIAL_NODE* shortst) {
  *shortst = narrow<SPECIAL_NODE_pair>(*longst);
}
inline void centrif_long2short(const LONG_AUX_CENTRIF* longst, SHORT_AUX_CENTRIF* shortst) {
  *shortst = narrow<AUX_CENTRIF_pair>(*longst);
}
inline void elf_long2short(const LONG_ELFACTOR* longst, SHORT_ELFACTOR* shortst) {
  *shortst = narrow<ELFACTOR_pair>(*longst);
}
inline void flcase_long2short(const LONG_FLCASE* longst, SHORT_FLCASE* shortst) {
  *shortst = narrow<FLCASE_pair>(*longst);
}
inline void lcfm_long2short(const LONG_LCFM* longst, SHORT_LCFM* shortst) { *shortst = narrow<LCFM_pair>(*longst); }
inline void maxis_long2short(const LONG_TY39_MAXIS* longst, SHORT_TY39_MAXIS* shortst) {
  *shortst = narrow<TY39_MAXIS_pair>(*longst);
}
inline void mode_long2short(const LONG_AUX_MODE* longst, SHORT_AUX_MODE* shortst) {
  *shortst = narrow<AUX_MODE_pair>(*longst);
}
inline void telf_long2short(const LONG_TELFACTOR* longst, SHORT_TELFACTOR* shortst) {
  *shortst = narrow<TELFACTOR_pair>(*longst);
}
inline void ty1prop_long2short(const LONG_TY1_PROP* longst, SHORT_TY1_PROP* shortst) {
  *shortst = narrow<TY1_PROP_pair>(*longst);
}
inline void ty2prop_long2short(const LONG_TY2_PROP* longst, SHORT_TY2_PROP* shortst) {
  *shortst = narrow<TY2_PROP_pair>(*longst);
}
inline void ty3prop_long2short(const LONG_TY3_PROP* longst, SHORT_TY3_PROP* shortst) {
  *shortst = narrow<TY3_PROP_pair>(*longst);
}
inline void ty5prop_long2short(const LONG_TY5_PROP* longst, SHORT_TY5_PROP* shortst) {
  *shortst = narrow<TY5_PROP_pair>(*longst);
}
inline void ty6prop_long2short(const LONG_TY6_PROP* longst, SHORT_TY6_PROP* shortst) {
  *shortst = narrow<TY6_PROP_pair>(*longst);
}
inline void ty7prop_long2short(const LONG_TY7_PROP* longst, SHORT_TY7_PROP* shortst) {
  *shortst = narrow<TY7_PROP_pair>(*longst);
}
inline void ty9prop_long2short(const LONG_TY9_PROP* longst, SHORT_TY9_PROP* shortst) {
  *shortst = narrow<TY9_PROP_pair>(*longst);
}
inline void ty13prop_long2short(const LONG_TY13_PROP* longst, SHORT_TY13_PROP* shortst) {
  *shortst = narrow<TY13_PROP_pair>(*longst);
}
inline void ty14prop_long2short(const LONG_TY14_PROP* longst, SHORT_TY14_PROP* shortst) {
  *shortst = narrow<TY14_PROP_pair>(*longst);
}
inline void ty15prop_long2short(const LONG_TY15_PROP* longst, SHORT_TY15_PROP* shortst) {
  *shortst = narrow<TY15_PROP_pair>(*longst);
}
inline void ty35prop_long2short(const LONG_TY35_PROP* longst, SHORT_TY35_PROP* shortst) {
  *shortst = narrow<TY35_PROP_pair>(*longst);
}
inline void ty38prop_long2short(const LONG_TY38_PROP* longst, SHORT_TY38_PROP* shortst) {
  *shortst = narrow<TY38_PROP_pair>(*longst);
}
inline void ty39prop_long2short(const LONG_TY39_PROP* longst, SHORT_TY39_PROP* shortst) {
  *shortst = narrow<TY39_PROP_pair>(*longst);
}
inline void ty40prop_long2short(const LONG_TY40_PROP* longst, SHORT_TY40_PROP* shortst) {
  *shortst = narrow<TY40_PROP_pair>(*longst);
}

}  // namespace pngen
