#pragma once
// A vector that keeps its first N elements inside itself and moves to the heap beyond them.
//
// A library record nearly always holds exactly one message; with the message kept inline a record
// costs no allocation of its own, which for a library of some 100,000 records (and as many again in
// the category banks) is most of what the records cost beside their bytes. The interface is the
// part of std::vector that the library uses, and it converts to a std::vector for code that wants
// one.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, size_t N>
class InlineVector {
  static_assert(N >= 1, "at least one element inline");
  static_assert(std::is_nothrow_move_constructible<T>::value, "elements are moved between the two stores");

 public:
  using value_type = T;
  using size_type = size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      clear();
      releaseHeap();
      take(other);
    }
    return *this;
  }
  ~InlineVector() {
    clear();
    releaseHeap();
  }

  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

  size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  size_t capacity() const { return mCapacity; }
  T* data() { return onHeap() ? mStore.heap : local(); }
  const T* data() const { return onHeap() ? mStore.heap : local(); }
  T* begin() { return data(); }
  T* end() { return data() + mSize; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + mSize; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& at(size_t i) {
    if (i >= mSize) throw std::out_of_range("InlineVector::at");
    return data()[i];
  }
  const T& at(size_t i) const {
    if (i >= mSize) throw std::out_of_range("InlineVector::at");
    return data()[i];
  }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[mSize - 1]; }
  const T& back() const { return data()[mSize - 1]; }

  void reserve(size_t n) {
    if (n <= mCapacity) return;
    T* grown = static_cast<T*>(::operator new(n * sizeof(T)));
    T* old = data();
    for (size_t i = 0; i < mSize; ++i) {
      new (grown + i) T(std::move(old[i]));
      old[i].~T();
    }
    releaseHeap();
    mStore.heap = grown;
    mCapacity = static_cast<uint32_t>(n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (mSize == mCapacity) {
      // Made before the store grows: the arguments may refer to an element of this vector.
      T item(std::forward<Args>(args)...);
      reserve(2 * static_cast<size_t>(mCapacity));
      return *new (data() + mSize++) T(std::move(item));
    }
    return *new (data() + mSize++) T(std::forward<Args>(args)...);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() { data()[--mSize].~T(); }
  void clear() {
    while (mSize > 0) pop_back();
  }
  void resize(size_t n) {
    while (mSize > n) pop_back();
    reserve(n);
    while (mSize < n) emplace_back();
  }
  void assign(size_t n, const T& value) {
    const T item(value);
    clear();
    reserve(n);
    for (size_t i = 0; i < n; ++i) emplace_back(item);
  }
  template <class It, class = decltype(*std::declval<It>())>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) emplace_back(*first);
  }

 private:
  bool onHeap() const { return mCapacity > N; }
  T* local() { return reinterpret_cast<T*>(mStore.local); }
  const T* local() const { return reinterpret_cast<const T*>(mStore.local); }
  void releaseHeap() {
    if (onHeap()) ::operator delete(mStore.heap);
    mCapacity = N;
  }
  // Moves other's elements here (this being empty and inline) and leaves other empty.
  void take(InlineVector& other) noexcept {
    if (other.onHeap()) {
      mStore.heap = other.mStore.heap;
      mCapacity = other.mCapacity;
      mSize = other.mSize;
      other.mCapacity = N;
      other.mSize = 0;
      return;
    }
    for (size_t i = 0; i < other.mSize; ++i) new (local() + i) T(std::move(other.local()[i]));
    mSize = other.mSize;
    other.clear();
  }

  union Store {
    Store() {}
    ~Store() {}
    alignas(T) unsigned char local[N * sizeof(T)];
    T* heap;
  } mStore;
  uint32_t mSize = 0;
  uint32_t mCapacity = N;
};
