// The system's own doubly linked lists: CTList holds pointers (it owns its nodes, not its items),
// CMList holds small values by copy. Users walk them directly from head or tail.
#pragma once

#include <cstdint>

template <class T>
struct CListNode {
  CListNode* next = nullptr;  // toward the tail
  CListNode* prev = nullptr;  // toward the head
  T item;
};

template <class T>
class CListBase {
 public:
  using Node = CListNode<T>;

  CListBase() = default;
  CListBase(const CListBase&) = delete;
  CListBase& operator=(const CListBase&) = delete;
  virtual ~CListBase() { FreeNodes(); }

  Node* head = nullptr;
  Node* tail = nullptr;
  std::uint32_t count = 0;

 protected:
  Node* LinkTail(const T& value) {
    Node* node = new Node{nullptr, tail, value};
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++count;
    return node;
  }
  void LinkHead(const T& value) {
    Node* node = new Node{head, nullptr, value};
    if (head)
      head->prev = node;
    else
      tail = node;
    head = node;
    ++count;
  }
  void FreeNodes() {
    for (Node* n = head; n;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    head = tail = nullptr;
    count = 0;
  }
};

template <class T>
class CTList;

template <class T>
class CTList<T*> : public CListBase<T*> {
 public:
  typename CListBase<T*>::Node* AddTail(T* item) { return this->LinkTail(item); }
};

template <class T>
class CMList : public CListBase<T> {
 public:
  void AddTail(T value) { this->LinkTail(value); }
  void RemoveAll() { this->FreeNodes(); }
  // Puts copies of `other`'s values, in its order, in front of the values already held.
  void CopyFrom(const CMList& other) {
    for (auto* n = other.tail; n; n = n->prev) this->LinkHead(n->item);
  }
};

// One control point: a position in samples from the start of its event and a linear gain
// (1.0 = unity) or a pan position (0.0 left .. 1.0 right).
struct varyValues {
  std::int32_t position = 0;
  float value = 0.0f;
};
