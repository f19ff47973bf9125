/*
 * Compares a menu with a table position by position; a length mismatch returns from the helper
 * first, so the index into the table stays in range.
 */
#pragma once
// Checks a menu's items, in order, against a table.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <vector>

namespace kolvane::testing {

struct ExpectedMenuItem {
  long id;  // wxID_SEPARATOR for a separator
  const char* text = "";
  const char* help = "";
};

inline void ExpectMenuItems(wxMenu* menu, const std::vector<ExpectedMenuItem>& expected) {
  const wxMenuItemList& items = menu->GetMenuItems();
  ASSERT_EQ(items.size(), expected.size());
  std::size_t i = 0;
  for (wxMenuItem* item : items) {
    const ExpectedMenuItem& want = expected[i++];
    // A separator row is matched by kind alone, its text and help ignored. The index has already
    // moved on, so the first item is reported as "item 1".
    if (want.id == wxID_SEPARATOR) {
      EXPECT_TRUE(item->IsSeparator()) << "item " << i;
      continue;
    }
    EXPECT_EQ(item->GetId(), want.id) << want.text;
    EXPECT_EQ(item->GetKind(), wxITEM_NORMAL) << want.text;
    EXPECT_EQ(item->GetItemLabel(), want.text);
    EXPECT_EQ(item->GetHelp(), want.help);
  }
}

}  // namespace kolvane::testing
