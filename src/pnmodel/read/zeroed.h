// A zero-filled array of plain items for the per-node and per-cell tables of
// a large model. Its memory comes fresh from the system and is touched only
// as it is written, so that threads that fill their own parts of it fault
// their own pages in, instead of one thread clearing the whole array first
// (on a large model the first touch of memory costs more than the writes).
#pragma once

#include <cstddef>
#include <type_traits>

namespace pngen::pnmodel {

/// `bytes` of zeroed memory, fresh from the system; throws std::bad_alloc.
void* zeroed_block(std::size_t bytes);
void free_zeroed_block(void* p, std::size_t bytes);

template <class T>
class Zeroed {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

 public:
  Zeroed() = default;
  explicit Zeroed(std::size_t n) { assign(n); }
  Zeroed(const Zeroed&) = delete;
  Zeroed& operator=(const Zeroed&) = delete;
  Zeroed(Zeroed&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr, o.n_ = 0; }
  Zeroed& operator=(Zeroed&& o) noexcept {
    if (this != &o) {
      clear();
      p_ = o.p_, n_ = o.n_;
      o.p_ = nullptr, o.n_ = 0;
    }
    return *this;
  }
  ~Zeroed() { clear(); }

  /// n items, all zero bits; the older items are gone.
  void assign(std::size_t n) {
    clear();
    if (n == 0) return;
    p_ = static_cast<T*>(zeroed_block(n * sizeof(T)));
    n_ = n;
  }
  void clear() {
    if (p_) free_zeroed_block(p_, n_ * sizeof(T));
    p_ = nullptr;
    n_ = 0;
  }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace pngen::pnmodel
