// Host SDK: the reference-counted base of every host object, and a counted pointer.
#pragma once

#include <cstdint>
#include <utility>

namespace vesp {

class Object {
 public:
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

 protected:
  virtual ~Object() = default;
};

// Holds one reference. Retain() adds a reference to a borrowed object; Adopt() takes over one
// the caller already owns.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  static Ref Retain(T* p) {
    if (p) p->AddRef();
    return Ref(p);
  }
  static Ref Adopt(T* p) { return Ref(p); }
  Ref(const Ref& other) : m_p(other.m_p) {
    if (m_p) m_p->AddRef();
  }
  Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~Ref() { Reset(); }

  void Reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  // Gives the reference up without releasing it.
  T* Detach() { return std::exchange(m_p, nullptr); }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  explicit Ref(T* p) : m_p(p) {}
  T* m_p = nullptr;
};

}  // namespace vesp
