// A map of 32-bit table indices to 32-bit table indices in one flat array of 8-byte slots, at most
// three quarters full. A file of many clips keeps a few hundred thousand such links; a node-based
// map spends about four times the memory on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bento {

class IndexMap {
 public:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no key may be this

  // The value of `key`, kEmpty when it has none.
  std::uint32_t Find(std::uint32_t key) const {
    if (m_slots.empty()) return kEmpty;
    for (std::size_t i = Home(key);; i = Next(i)) {
      if (m_slots[i].key == key) return m_slots[i].value;
      if (m_slots[i].key == kEmpty) return kEmpty;
    }
  }

  void Set(std::uint32_t key, std::uint32_t value) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
    std::size_t i = Home(key);
    while (m_slots[i].key != kEmpty && m_slots[i].key != key) i = Next(i);
    if (m_slots[i].key == kEmpty) ++m_count;
    m_slots[i] = Slot{key, value};
  }

  void Erase(std::uint32_t key) {
    if (m_slots.empty()) return;
    std::size_t hole = Home(key);
    for (; m_slots[hole].key != key; hole = Next(hole))
      if (m_slots[hole].key == kEmpty) return;
    // Later entries of the same run move back into the hole, so that no search stops short.
    for (std::size_t j = Next(hole); m_slots[j].key != kEmpty; j = Next(j)) {
      const std::size_t home = Home(m_slots[j].key);
      if (((j - home) & Mask()) >= ((j - hole) & Mask())) {
        m_slots[hole] = m_slots[j];
        hole = j;
      }
    }
    m_slots[hole] = Slot{};
    --m_count;
  }

  std::size_t size() const { return m_count; }

 private:
  struct Slot {
    std::uint32_t key = kEmpty;
    std::uint32_t value = 0;
  };

  std::size_t Mask() const { return m_slots.size() - 1; }
  std::size_t Next(std::size_t i) const { return (i + 1) & Mask(); }
  std::size_t Home(std::uint32_t key) const {
    return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_bits = old.empty() ? 4 : m_bits + 1;
    m_slots.assign(std::size_t{1} << m_bits, Slot{});
    m_count = 0;
    for (const Slot& s : old)
      if (s.key != kEmpty) Set(s.key, s.value);
  }

  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
  unsigned m_bits = 0;
};

}  // namespace bento
