// Host SDK: the reference-counted base of every host object, and a counted pointer.
//
// A host object is a pointer to a table of operations: AddRef, Release, then its kind's own
// operations in the host's order, and nothing else, so that a host built by any compiler (or in C)
// can hand its objects to the plug-in. Hence no virtual destructor (it takes slots of its own), no
// overloaded operation (compilers order overloads differently), no class passed by value and no
// exception across the boundary.
#pragma once

#include <cstdint>
#include <utility>

namespace vesp {

class Object {
 public:
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

 protected:
  // Only the object's own Release (or its owner, knowing the concrete type) may destroy it.
  ~Object() = default;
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
