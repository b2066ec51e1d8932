/*
 * Checks that head, tail, count and the links between nodes stay in step while the lists are
 * filled, copied and emptied. The CTList tests store pointers and show that the list does not
 * delete what they point to. The CMList tests store small records and cover copying and reuse
 * after emptying.
 */
#include <gtest/gtest.h>

#include "common/Lists.h"

namespace {

// Reports its destruction by raising a counter that belongs to the test, so the counter must
// outlive the item.
struct Item {
  explicit Item(int* deaths) : deaths(deaths) {}
  ~Item() { ++*deaths; }
  int* deaths;
};

TEST(CTList, AddTailLinksBothWays) {
  CTList<int*> list;
  int a = 1, b = 2;
  auto* first = list.AddTail(&a);
  EXPECT_EQ(list.head, first);
  EXPECT_EQ(list.tail, first);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(list.count, 1u);
  auto* second = list.AddTail(&b);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(list.tail, second);
  EXPECT_EQ(list.count, 2u);
  list.AddTail(nullptr);  // null items are allowed
  EXPECT_EQ(list.count, 3u);
}

TEST(CTList, DestroyingTheListLeavesItemsAlive) {
  int deaths = 0;
  Item* item = new Item(&deaths);
  {
    // The inner block ends the list while the item is still in it.
    CTList<Item*> list;
    list.AddTail(item);
  }
  EXPECT_EQ(deaths, 0);
  delete item;
  EXPECT_EQ(deaths, 1);
}

TEST(CMList, CopyFromKeepsOrderAndInsertsInFront) {
  CMList<varyValues> source;
  CMList<varyValues> copy;
  // Copying from an empty list is allowed and leaves the target empty.
  copy.CopyFrom(source);
  EXPECT_EQ(copy.count, 0u);
  EXPECT_EQ(copy.head, nullptr);

  source.AddTail({0, 1.0f});
  source.AddTail({100, 0.5f});
  copy.CopyFrom(source);
  ASSERT_EQ(copy.count, 2u);
  EXPECT_EQ(copy.head->item.position, 0);
  EXPECT_FLOAT_EQ(copy.head->item.value, 1.0f);
  EXPECT_EQ(copy.tail->item.position, 100);
  EXPECT_FLOAT_EQ(copy.tail->item.value, 0.5f);
  EXPECT_EQ(copy.tail->prev, copy.head);

  // Without emptying first the copies land in front of what was there.
  CMList<varyValues> existing;
  // The two copied records go before the 7 and keep their own order: 0, 100, 7.
  existing.AddTail({7, 7.0f});
  existing.CopyFrom(source);
  ASSERT_EQ(existing.count, 3u);
  EXPECT_EQ(existing.head->item.position, 0);
  EXPECT_EQ(existing.tail->item.position, 7);
}

TEST(CMList, RemoveAllThenReuse) {
  CMList<varyValues> list;
  // Emptying a list that has no nodes is allowed.
  list.RemoveAll();
  EXPECT_EQ(list.count, 0u);
  list.AddTail({1, 2.0f});
  list.AddTail({3, 4.0f});
  list.RemoveAll();
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0u);
  list.AddTail({5, 6.0f});
  EXPECT_EQ(list.head, list.tail);
  EXPECT_EQ(list.count, 1u);
}

}  // namespace
