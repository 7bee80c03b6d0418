// The passes over the deck, run once each in this order after the run header.
#pragma once

#include "run/run.h"

namespace pngen {

/// The node pass: node cards in, special-node records and node records out.
void donodes(Run& run);
/// The special-node pre-pass, run when the work buffer cannot hold every
/// node at once: writes the special-node records ahead of the node records.
void doslaves(Run& run);
/// Cylindrical (r, angle in degrees, z) to Cartesian coordinates, in place.
void cylin(fpoint3st* xyz);
/// Spherical (r, two angles in degrees) to Cartesian coordinates, in place.
void sphere(fpoint3st* xyz);

/// The element group pass: control card, summary, materials and elements of every group.
void dogroups(Run& run);

/// The load pass: nodal loads and masses, load-case records, auxiliary
/// records and the end record; closes the deck.
void doloads(Run& run);

}  // namespace pngen
