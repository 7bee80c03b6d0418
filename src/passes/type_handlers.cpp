// Which routines read the cards of each element type: the one place the
// converter's card reading is chosen by the type code. The file-format
// knowledge of each type is in the element type table (model/element_types.h);
// both list the same codes.
#include <algorithm>

#include "passes/element_cards.h"

namespace pngen {

// The handlers of each type (types_line.cpp, types_solid.cpp, types_field.cpp).
void truss_materials(GroupCards&c), truss_tables(GroupCards&c), truss_elements(GroupCards&c);
void beam_materials(GroupCards&c), beam_tables(GroupCards&c), beam_elements(GroupCards&c);
void stiffness_materials(GroupCards& c);
void pipe_materials(GroupCards&c), pipe_elements(GroupCards&c);
void rigid_materials(GroupCards&c), rigid_elements(GroupCards&c);
void gap_materials(GroupCards&c), gap_tables(GroupCards&c), gap_elements(GroupCards&c);
void membrane_materials(GroupCards&c), membrane_tables(GroupCards&c), membrane_elements(GroupCards&c);
void brick_materials(GroupCards&c), brick_tables(GroupCards&c), brick_elements(GroupCards&c);
void tetra_elements(GroupCards& c);
void plate_materials(GroupCards&c), plate_tables(GroupCards&c), plate_elements(GroupCards&c);
void boundary_materials(GroupCards&c), boundary_elements(GroupCards&c);
void composite_materials(GroupCards&c), composite_tables(GroupCards&c), composite_elements(GroupCards&c);
void thermal_boundary_materials(GroupCards&c), thermal_boundary_elements(GroupCards&c);
void thermal_tetra_materials(GroupCards&c), thermal_tetra_tables(GroupCards&c), thermal_tetra_elements(GroupCards&c);
void thermal_brick_materials(GroupCards&c), thermal_brick_tables(GroupCards&c), thermal_brick_elements(GroupCards&c);
void thermal_plane_materials(GroupCards&c), thermal_plane_tables(GroupCards&c), thermal_plane_elements(GroupCards&c);

namespace {

constexpr TypeHandlers kHandlers[] = {
    {1, truss_materials, truss_tables, truss_elements},
    {2, beam_materials, beam_tables, beam_elements},
    {3, membrane_materials, membrane_tables, membrane_elements},
    {4, membrane_materials, membrane_tables, membrane_elements},
    {5, brick_materials, brick_tables, brick_elements},
    {6, plate_materials, plate_tables, plate_elements},
    {7, boundary_materials, nullptr, boundary_elements},
    {8, nullptr, nullptr, nullptr},
    {9, brick_materials, brick_tables, tetra_elements},
    {10, stiffness_materials, nullptr, nullptr},
    {12, pipe_materials, nullptr, pipe_elements},
    {13, rigid_materials, nullptr, rigid_elements},
    {14, gap_materials, gap_tables, gap_elements},
    {15, composite_materials, composite_tables, composite_elements},
    {16, composite_materials, composite_tables, composite_elements},
    {35, thermal_boundary_materials, nullptr, thermal_boundary_elements},
    {38, thermal_tetra_materials, thermal_tetra_tables, thermal_tetra_elements},
    {39, thermal_brick_materials, thermal_brick_tables, thermal_brick_elements},
    {40, thermal_plane_materials, thermal_plane_tables, thermal_plane_elements},
    {45, thermal_boundary_materials, nullptr, thermal_boundary_elements},
    {48, thermal_tetra_materials, thermal_tetra_tables, thermal_tetra_elements},
    {49, thermal_brick_materials, thermal_brick_tables, thermal_brick_elements},
    {50, thermal_plane_materials, thermal_plane_tables, thermal_plane_elements},
};

}  // namespace

std::span<const TypeHandlers> type_handlers() { return kHandlers; }

const TypeHandlers* handlers_of(std::int32_t code) {
  const auto* it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                [code](const TypeHandlers& h) { return h.code == code; });
  return it == std::end(kHandlers) ? nullptr : it;
}

}  // namespace pngen
