#pragma once

#include <utility>

#include "core/item.h"

// A holder's reference to an item: dropped when the holder lets go, so that a
// forgotten drop cannot happen. Adopt() takes over a reference the caller owns
// (a U result); Share() adds one for a borrowed pointer (a P result).
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  ~Ref() { MDropNullV(ptr_); }

  static Ref Adopt(T* owned) {
    Ref r;
    r.ptr_ = owned;
    return r;
  }
  static Ref Share(T* borrowed) {
    MAddRefNullV(borrowed);
    return Adopt(borrowed);
  }

  Ref(const Ref& other) : ptr_(other.ptr_) { MAddRefNullV(ptr_); }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  Ref(Ref<U>&& other) noexcept : ptr_(other.Release()) {}

  Ref& operator=(const Ref& other) {
    Ref copy(other);
    std::swap(ptr_, copy.ptr_);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref moved(std::move(other));
    std::swap(ptr_, moved.ptr_);
    return *this;
  }

  // Hands the reference over to an operation that takes it over.
  [[nodiscard]] T* Release() { return std::exchange(ptr_, nullptr); }
  // A new counted reference for an operation that takes one over, keeping ours.
  [[nodiscard]] T* NewRef() const {
    MAddRefNullV(ptr_);
    return ptr_;
  }
  void Reset(T* owned = nullptr) {
    Ref old = Adopt(owned);
    std::swap(ptr_, old.ptr_);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.ptr_ == b.ptr_; }
  friend bool operator==(const Ref& a, const T* b) { return a.ptr_ == b; }

 private:
  T* ptr_ = nullptr;
};

template <typename T>
Ref<T> AdoptRef(T* owned) {
  return Ref<T>::Adopt(owned);
}
template <typename T>
Ref<T> ShareRef(T* borrowed) {
  return Ref<T>::Share(borrowed);
}
