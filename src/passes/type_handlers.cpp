// Which routines read the cards of each element type: the one place the
// converter's card reading is chosen by the type code. The file-format
// knowledge of each type is in the element type table (model/element_types.h);
// both list the same codes.
#include <algorithm>

#include "passes/element_cards.h"

namespace pngen {

// The handlers of each type, declared by their one signature; they are
// defined in types_line.cpp, types_solid.cpp and types_field.cpp.
CardRoutine truss_materials, truss_tables, truss_elements;
CardRoutine beam_materials, beam_tables, beam_elements;
CardRoutine stiffness_materials;
CardRoutine pipe_materials, pipe_elements;
CardRoutine rigid_materials, rigid_elements;
CardRoutine gap_materials, gap_tables, gap_elements;
CardRoutine membrane_materials, membrane_tables, membrane_elements;
CardRoutine brick_materials, brick_tables, brick_elements;
CardRoutine tetra_elements;
CardRoutine plate_materials, plate_tables, plate_elements;
CardRoutine boundary_materials, boundary_elements;
CardRoutine composite_materials, composite_tables, composite_elements;
CardRoutine thermal_boundary_materials, thermal_boundary_elements;
CardRoutine thermal_tetra_materials, thermal_tetra_tables, thermal_tetra_elements;
CardRoutine thermal_brick_materials, thermal_brick_tables, thermal_brick_elements;
CardRoutine thermal_plane_materials, thermal_plane_tables, thermal_plane_elements;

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
