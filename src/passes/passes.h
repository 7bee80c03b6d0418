// The passes over the deck, run once each in this order after the run header.
#pragma once

#include "run/run.h"

namespace pngen {

void donodes(Run& run);
void doslaves(Run& run);
void cylin(fpoint3st* xyz);
void sphere(fpoint3st* xyz);

void dogroups(Run& run);

void doloads(Run& run);

}  // namespace pngen
