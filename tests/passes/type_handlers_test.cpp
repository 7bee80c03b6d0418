// The card handlers of the passes and the element type table of the model
// file name the same type codes, so that no type is planned without being
// read, or read without being planned.
#include <gtest/gtest.h>

#include <vector>

#include "model/element_types.h"
#include "passes/element_cards.h"

using namespace pngen;

TEST(TypeHandlers, ListTheCodesOfTheElementTypeTable) {
  std::vector<std::int32_t> table, handlers;
  for (const ElementType& t : kElementTypes) table.push_back(t.code);
  for (const TypeHandlers& h : type_handlers()) handlers.push_back(h.code);
  EXPECT_EQ(handlers, table);
  for (std::int32_t code : table) {
    ASSERT_NE(handlers_of(code), nullptr) << code;
    EXPECT_EQ(handlers_of(code)->code, code);
  }
  for (std::int32_t code : {0, 11, 17, 34, 36, 41, 46, 51, -1}) {
    EXPECT_EQ(handlers_of(code), nullptr) << code;
    EXPECT_EQ(element_type(code), nullptr) << code;
  }
}

TEST(TypeHandlers, TypesWithTablesOrRecordsHaveTheirHandlers) {
  for (const ElementType& t : kElementTypes) {
    const TypeHandlers* h = handlers_of(t.code);
    ASSERT_NE(h, nullptr) << t.code;
    // A type without cards after its control card reads nothing.
    if (!t.cards) {
      EXPECT_EQ(h->materials, nullptr) << t.code;
      EXPECT_EQ(h->tables, nullptr) << t.code;
      EXPECT_EQ(h->elements, nullptr) << t.code;
    }
    // Every type that writes element records reads element cards.
    if (t.element != ElementRecord::None) { EXPECT_NE(h->elements, nullptr) << t.code; }
    // Every type with material tables writes them from its material cards.
    bool has_items = false;
    for (const PropertyArray& a : t.property_arrays()) has_items = has_items || a.count != CountFrom::None;
    if (has_items) {
      EXPECT_NE(h->materials, nullptr) << t.code;
      EXPECT_NE(h->tables, nullptr) << t.code;
    }
  }
}
