#include "platform/engine/kept_copies.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ht::test {
namespace {

// A loop over a copy while its calls change the list and copy it again (nested walks):
// each copy holds the list as it was when made, its entries are released when it ends,
// and the storage of ended copies is used again.
TEST(KeptCopiesTest, NestedCopiesHoldTheirListsAndEndedOnesLendTheirStorage) {
  KeptCopies<std::shared_ptr<int>> copies;
  std::vector<std::shared_ptr<int>> list{std::make_shared<int>(1), std::make_shared<int>(2)};
  std::weak_ptr<int> first = list.front();
  {
    auto outer = copies.Of(list);
    list.clear();  // a call of the loop empties the list: the copy still holds it
    list.push_back(std::make_shared<int>(3));
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(*outer[0], 1);
    EXPECT_FALSE(first.expired()) << "the copy keeps its entries alive";
    {
      auto inner = copies.Of(list);
      ASSERT_EQ(inner.size(), 1u);
      EXPECT_EQ(*inner[0], 3);
      EXPECT_EQ(*outer[1], 2) << "a nested copy leaves the outer one alone";
    }
    auto again = copies.Of(list);  // the inner copy's storage
    EXPECT_EQ(again.size(), 1u);
  }
  EXPECT_TRUE(first.expired()) << "released when the copy ended";
  auto empty = copies.Empty();
  EXPECT_TRUE(empty.empty()) << "a lent storage comes back empty";
  empty.push_back(list.front());
  EXPECT_EQ(empty.size(), 1u);
}

// Once the deepest nesting was seen, copies reuse what ended copies held (no allocation).
TEST(KeptCopiesTest, ACopyUsesTheStorageAnEndedCopyLeft) {
  KeptCopies<int> copies;
  std::vector<int> list(100, 7);
  const int* storage = nullptr;
  {
    auto copy = copies.Of(list);
    storage = &*copy.begin();
  }
  auto next = copies.Of(std::vector<int>(50, 1));
  EXPECT_EQ(&*next.begin(), storage);
}

}  // namespace
}  // namespace ht::test
