// The element type table as other tools read it: printed names by sub-type,
// sizes from the record declarations, cells for the mesh view.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "model/element_types.h"

using namespace pngen;

// The sub-type range is checked at both ends and per type: type 4 still has a name for 2 but gives
// null for 3 and for -1, while type 40 already ends at 1.
TEST(ElementTypes, NamesBySubType) {
  struct Case {
    std::int32_t code;
    std::int16_t sub;
    const char* name;  // nullptr: not a sub-type of the type
  };
  const Case cases[] = {
      {1, 0, "3-D Truss"},
      {1, 7, "3-D Truss"},  // types without sub-types ignore npar[4]
      {4, 0, "2-D axisymmetric - elasticity"},
      {4, 2, "2-D plane-nmat * stress - elasticity"},
      {4, 3, nullptr},
      {4, -1, nullptr},
      {40, 1, "2-D planar - thermal"},
      {40, 2, nullptr},
      {50, 0, "2-D axisymmetric - electrostat"},
      {45, 0, "Voltage boundary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.code << " sub " << c.sub);
    const ElementType* t = element_type(c.code);
    // A missing row ends the whole test here, because the next statement dereferences the pointer.
    ASSERT_NE(t, nullptr);
    const char* got = t->name(c.sub);
    // A null expectation asks for a null pointer, so an empty string returned for a bad sub-type
    // would fail.
    if (c.name)
      EXPECT_STREQ(got, c.name);
    else
      EXPECT_EQ(got, nullptr);
  }
}

TEST(ElementTypes, TwinsDifferOnlyInTheirNames) {
  // The twin is found by adding 10, so 35 is held against 45 and 40 against 50. Both lookups are
  // dereferenced unchecked, so a code added here needs a row for itself and for its twin.
  for (std::int32_t code : {35, 38, 39, 40}) {
    const ElementType& t = *element_type(code);
    const ElementType& e = *element_type(code + 10);
    EXPECT_EQ(t.element, e.element) << code;
    EXPECT_EQ(t.factor, FactorRecord::Thermal);
    EXPECT_EQ(e.factor, FactorRecord::Thermal);
    EXPECT_EQ(t.narray, e.narray) << code;
    EXPECT_EQ(t.numnode, e.numnode) << code;
    EXPECT_EQ(t.vtk, e.vtk) << code;
    EXPECT_STRNE(t.names[0], e.names[0]) << code;
  }
}

// With the sum written out, the beam comes to 50 bytes LONG and 44 SHORT; only the three node
// numbers change width, from 4 to 2 bytes each.
TEST(ElementTypes, SizesInBothVariants) {
  // Hand-counted from the field lists: a beam record is 3 node numbers, 2 + 8
  // bytes of numbers, 2 release bytes and two points.
  EXPECT_EQ(element_record_size(ElementRecord::TY2, true), 3 * 4 + 2 + 2 + 8 + 2 + 24u);
  EXPECT_EQ(element_record_size(ElementRecord::TY2, false), 3 * 2 + 2 + 2 + 8 + 2 + 24u);
  EXPECT_EQ(element_record_size(ElementRecord::None, true), 0u);
  EXPECT_EQ(item_size(ItemRecord::TY38_MAXIS, true), 12);
  EXPECT_EQ(item_size(ItemRecord::TY38_MAXIS, false), 6);
  // A laminate has no single item size, which -1 reports, as distinct from the real size 0 of an
  // empty item. Its length comes from laminate_size instead: 6 bytes for a count of 0 and 36 for
  // 3, so 10 more per unit.
  EXPECT_EQ(item_size(ItemRecord::Laminate, true), -1);
  EXPECT_EQ(item_size(ItemRecord::Empty, false), 0);
  EXPECT_EQ(laminate_size(0), 6u);
  EXPECT_EQ(laminate_size(3), 36u);
  EXPECT_EQ(factor_record_size(FactorRecord::Thermal, false), 86u);
  EXPECT_EQ(factor_record_size(FactorRecord::Structural, true), 154u);
}

TEST(ElementTypes, CellsForTheMeshView) {
  struct Case {
    std::int32_t code;
    std::vector<std::int64_t> nodes;
    VtkCell kind;
    std::vector<std::int64_t> cell;
  };
  const Case cases[] = {
      {1, {4, 9}, VtkCell::Line, {4, 9}},
      {3, {1, 2, 3, 4}, VtkCell::Quad, {1, 2, 3, 4}},
      {3, {1, 2, 3, 3}, VtkCell::Triangle, {1, 2, 3}},  // fourth corner repeats the third
      {5, {1, 2, 3, 4, 5, 6, 7, 8}, VtkCell::Hexahedron, {1, 2, 3, 4, 5, 6, 7, 8}},
      {9, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}, VtkCell::Tetra, {1, 2, 3, 4}},
      {38, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, VtkCell::QuadraticTetra, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {7, {12}, VtkCell::Vertex, {12}},
      {10, {}, VtkCell::None, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.code);
    // Ten entries hold the largest cell in the table, the quadratic tetrahedron.
    std::array<std::int64_t, 10> cell{};
    std::size_t n = 0;
    // This call fills cell and n, so it has to come before the comparison below.
    EXPECT_EQ(element_cell(*element_type(c.code), c.nodes, cell, n), c.kind);
    // Only the first n entries count. For nodes 1, 2, 3, 3 n must be 3, and for type 10 it must
    // stay 0, giving an empty list.
    EXPECT_EQ(std::vector<std::int64_t>(cell.begin(), cell.begin() + static_cast<std::ptrdiff_t>(n)), c.cell);
  }
}

TEST(ElementTypes, NodeSlotsName) {
  const ElementType& beam = *element_type(2);
  // The size is asserted first so that indexing slot 2 cannot run past the end.
  ASSERT_EQ(beam.node_slots().size(), 3u);
  EXPECT_EQ(beam.node_slots()[2], Slot::Reference);
  const ElementType& tet = *element_type(9);
  ASSERT_EQ(tet.node_slots().size(), 10u);
  // Slots 3 and 4 straddle the change from the four corners to the mid-edge nodes.
  EXPECT_EQ(tet.node_slots()[3], Slot::Corner);
  EXPECT_EQ(tet.node_slots()[4], Slot::MidEdge);
  EXPECT_EQ(element_type(7)->node_slots()[1], Slot::Direction);
  EXPECT_TRUE(element_type(10)->node_slots().empty());
}

TEST(ElementTypes, EveryListedRecordIsTheRecordOfARow) {
  // A record in the lists that no row names is one the converter never writes.
#define LISTED_ELEMENT(NAME) ElementRecord::NAME,
// The item list takes three macros. Passing the same one each time flattens all entries into one
// array, and the variadic tail drops whatever arguments follow the name.
#define LISTED_ITEM(NAME, ...) ItemRecord::NAME,
  const ElementRecord elements[] = {PNGEN_ELEMENT_RECORDS(LISTED_ELEMENT)};
  const ItemRecord items[] = {PNGEN_ITEM_RECORDS(LISTED_ITEM, LISTED_ITEM, LISTED_ITEM)};
#undef LISTED_ELEMENT
#undef LISTED_ITEM
  for (ElementRecord e : elements) {
    bool used = false;
    // One matching row is enough, since a record may be shared by several types, as the twins do.
    for (const ElementType& t : kElementTypes) used = used || t.element == e;
    EXPECT_TRUE(used) << static_cast<int>(e);
  }
  for (ItemRecord item : items) {
    bool used = false;
    // A type can have several property arrays, so items need a second loop inside the one over
    // rows.
    for (const ElementType& t : kElementTypes)
      for (const PropertyArray& a : t.property_arrays()) used = used || a.item == item;
    EXPECT_TRUE(used) << static_cast<int>(item);
  }
}
