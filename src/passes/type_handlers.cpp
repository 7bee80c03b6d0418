// Which routines read the cards of each element type: the one place the
// converter's card reading is chosen by the type code. The file-format
// knowledge of each type is in the element type table (model/element_types.h);
// both list the same codes.
#include <algorithm>

#include "passes/element_cards.h"

namespace pngen {

namespace {

using R = Run;
using N = std::int32_t;

constexpr TypeHandlers kHandlers[] = {
    {1, truss_materials, truss_tables, [](R& r, N n, N) { truss_elements(r, n); }},
    {2, beam_materials, beam_tables, [](R& r, N n, N) { beam_elements(r, n); }},
    {3, membrane_materials, membrane_tables, membrane_elements},
    {4, membrane_materials, membrane_tables, membrane_elements},
    {5, brick_materials, brick_tables, [](R& r, N n, N) { brick_elements(r, n); }},
    {6, plate_materials, plate_tables, [](R& r, N n, N) { plate_elements(r, n); }},
    {7, [](MatCtx& c) { c.factor_row(1); }, nullptr, [](R& r, N n, N) { boundary_elements(r, n); }},
    {8, nullptr, nullptr, nullptr},
    {9, brick_materials, brick_tables, [](R& r, N n, N) { tetra_elements(r, n); }},
    {10, stiffness_materials, nullptr, nullptr},
    {12, pipe_materials, nullptr, [](R& r, N n, N) { pipe_elements(r, n); }},
    {13, rigid_materials, nullptr, [](R& r, N n, N) { rigid_elements(r, n); }},
    {14, gap_materials, gap_tables, gap_elements},
    {15, composite_materials, composite_tables, [](R& r, N n, N) { composite_elements(r, n); }},
    {16, composite_materials, composite_tables, [](R& r, N n, N) { composite_elements(r, n); }},
    {35, thermal_boundary_materials, nullptr, [](R& r, N n, N) { thermal_boundary_elements(r, n); }},
    {38, thermal_tetra_materials, thermal_tetra_tables, [](R& r, N n, N) { thermal_tetra_elements(r, n); }},
    {39, thermal_brick_materials, thermal_brick_tables, [](R& r, N n, N) { thermal_brick_elements(r, n); }},
    {40, thermal_plane_materials, thermal_plane_tables, [](R& r, N n, N) { thermal_plane_elements(r, n); }},
    {45, thermal_boundary_materials, nullptr, [](R& r, N n, N) { thermal_boundary_elements(r, n); }},
    {48, thermal_tetra_materials, thermal_tetra_tables, [](R& r, N n, N) { thermal_tetra_elements(r, n); }},
    {49, thermal_brick_materials, thermal_brick_tables, [](R& r, N n, N) { thermal_brick_elements(r, n); }},
    {50, thermal_plane_materials, thermal_plane_tables, [](R& r, N n, N) { thermal_plane_elements(r, n); }},
};

}  // namespace

std::span<const TypeHandlers> type_handlers() { return kHandlers; }

const TypeHandlers* handlers_of(std::int32_t code) {
  const auto* it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                [code](const TypeHandlers& h) { return h.code == code; });
  return it == std::end(kHandlers) ? nullptr : it;
}

}  // namespace pngen
