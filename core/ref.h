#pragma once

#include <cstddef>
#include <utility>

#include "core/errors.h"
#include "core/item.h"

// A holder's reference to an item: dropped when the holder lets go, so that a
// forgotten drop cannot happen. Adopt() takes over a reference the caller owns
// (a U result); Share() adds one for a borrowed pointer (a P result). A function
// that takes a reference over takes a Ref by value; one that makes a new
// reference returns one. Dropping a returned Ref unread is a fault the compiler
// reports.
template <typename T>
class [[nodiscard]] Ref {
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
  Ref(const Ref<U>& other) : ptr_(other.get()) {
    MAddRefNullV(ptr_);
  }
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

  // Hands the counted reference to code that holds it outside any Ref (a node's
  // parts, a raw slot of the item protocol).
  [[nodiscard]] T* Release() { return std::exchange(ptr_, nullptr); }
  // A new counted reference for code outside any Ref, keeping ours.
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

// A reference that is never null: what a making operation always returns and
// what an operation that cannot do without its argument takes over. Made only
// from a present item (a null one is a fatal error); after a move it is only
// destroyed or assigned.
template <typename T>
class [[nodiscard]] NonnullRef {
 public:
  static NonnullRef Adopt(T* owned) {
    if (owned == nullptr) FatalError("NonnullRef::Adopt(0)");
    return NonnullRef(owned);
  }
  static NonnullRef Share(T* borrowed) {
    if (borrowed == nullptr) FatalError("NonnullRef::Share(0)");
    borrowed->MAddRefV();
    return NonnullRef(borrowed);
  }

  NonnullRef(const NonnullRef& other) : ptr_(other.ptr_) { ptr_->MAddRefV(); }
  NonnullRef(NonnullRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  NonnullRef(const NonnullRef<U>& other) : ptr_(other.get()) {
    ptr_->MAddRefV();
  }
  template <typename U>
  NonnullRef(NonnullRef<U>&& other) noexcept : ptr_(std::move(other).ReleaseNonnull()) {}
  ~NonnullRef() { MDropNullV(ptr_); }

  NonnullRef& operator=(const NonnullRef& other) {
    NonnullRef copy(other);
    std::swap(ptr_, copy.ptr_);
    return *this;
  }
  NonnullRef& operator=(NonnullRef&& other) noexcept {
    NonnullRef moved(std::move(other));
    std::swap(ptr_, moved.ptr_);
    return *this;
  }

  // A nullable holder of the same reference.
  template <typename U>
  operator Ref<U>() const& {
    return Ref<U>::Share(ptr_);
  }
  template <typename U>
  operator Ref<U>() && {
    return Ref<U>::Adopt(std::exchange(ptr_, nullptr));
  }

  [[nodiscard]] T* ReleaseNonnull() && { return std::exchange(ptr_, nullptr); }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  friend bool operator==(const NonnullRef& a, const NonnullRef& b) { return a.ptr_ == b.ptr_; }
  friend bool operator==(const NonnullRef& a, const T* b) { return a.ptr_ == b; }

 private:
  explicit NonnullRef(T* ptr) : ptr_(ptr) {}
  T* ptr_;
};

template <typename T>
Ref<T> AdoptRef(T* owned) {
  return Ref<T>::Adopt(owned);
}
template <typename T>
Ref<T> ShareRef(T* borrowed) {
  return Ref<T>::Share(borrowed);
}
template <typename T>
NonnullRef<T> AdoptNonnullRef(T* owned) {
  return NonnullRef<T>::Adopt(owned);
}
template <typename T>
NonnullRef<T> ShareNonnullRef(T* borrowed) {
  return NonnullRef<T>::Share(borrowed);
}

// The same reference as a non-null holder; a null one is a fatal error.
template <typename T>
NonnullRef<T> AsNonnullRef(Ref<T> ref) {
  return NonnullRef<T>::Adopt(ref.Release());
}

// The same reference with the holder's static type narrowed to T.
template <typename T, typename U>
Ref<T> StaticRefCast(Ref<U> ref) {
  return Ref<T>::Adopt(static_cast<T*>(ref.Release()));
}
template <typename T, typename U>
NonnullRef<T> StaticRefCast(NonnullRef<U> ref) {
  return NonnullRef<T>::Adopt(static_cast<T*>(std::move(ref).ReleaseNonnull()));
}
