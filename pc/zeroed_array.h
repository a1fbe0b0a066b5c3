#pragma once
// A fixed number of zeroed elements that cost nothing until they are written: calloc takes fresh
// pages from the system as they are, where a value-initialised vector or array writes every
// byte. A machine's RAM, its port table and the translator's tables by page are mostly never
// touched, and a page touched is a fault at start-up.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace pc {

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "all-zero bytes must be a value of T");

 public:
  ZeroedArray() = default;  // none, until one with elements is moved in
  explicit ZeroedArray(size_t count)
      : data_(static_cast<T*>(std::calloc(count, sizeof(T)))), size_(count) {
    if (!data_) throw std::bad_alloc();
  }
  void swap(ZeroedArray& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> data_;
  size_t size_ = 0;
};

}  // namespace pc
