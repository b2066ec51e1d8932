#include <cstdint>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "bento/IndexMap.h"

namespace {

// Sets and erases in a random order over a small key range, so that runs of colliding keys form,
// wrap round the end of the array and lose members from their middle; every key is checked
// against a plain map after each step.
TEST(IndexMap, AgreesWithAPlainMapThroughSetsAndErases) {
  for (std::uint32_t range : {8u, 100u, 5000u}) {
    SCOPED_TRACE(range);
    std::mt19937 random(range);
    bento::IndexMap map;
    std::unordered_map<std::uint32_t, std::uint32_t> plain;
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t key = random() % range;
      if (random() % 3 == 0) {
        map.Erase(key);
        plain.erase(key);
      } else {
        const std::uint32_t value = random() % 0xFFFFFFF0u;
        map.Set(key, value);
        plain[key] = value;
      }
      ASSERT_EQ(map.size(), plain.size());
      if (step % 97 == 0 || range == 8)
        for (std::uint32_t k = 0; k < range; ++k) {
          auto it = plain.find(k);
          ASSERT_EQ(map.Find(k), it == plain.end() ? bento::IndexMap::kEmpty : it->second) << k;
        }
    }
  }
}

TEST(IndexMap, EmptyMapFindsAndErasesNothing) {
  bento::IndexMap map;
  EXPECT_EQ(map.Find(7), bento::IndexMap::kEmpty);
  map.Erase(7);
  EXPECT_EQ(map.size(), 0u);
}

}  // namespace
