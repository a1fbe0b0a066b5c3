#pragma once
// Typed views of the show's data segment in emulated memory: `voice_volume[v] = 64;` reads like
// a global and writes the machine's memory, charging the access like any other.
#include <array>
#include <cstdint>
#include <type_traits>

#include "common/data_segment_layout.h"
#include "pc/clib.h"
#include "pc/far_ptr.h"
#include "pc/memory_map.h"

namespace dseg {

constexpr uint16_t segment = pc::memory_map::data_seg;

enum class Id {
#define TUMKA_ID(name, type, count) name,
  TUMKA_DATA_SEGMENT(TUMKA_ID)
#undef TUMKA_ID
      field_count
};

struct Field {
  const char* name;
  uint16_t element_size;
  uint16_t count;
};

inline constexpr std::array<Field, size_t(Id::field_count)> fields = {{
#define TUMKA_FIELD(name, type, count) {#name, uint16_t(sizeof(type)), uint16_t(count)},
    TUMKA_DATA_SEGMENT(TUMKA_FIELD)
#undef TUMKA_FIELD
}};

// Fields follow each other in order; a field of word-sized elements starts on a word.
constexpr uint16_t offset_of(Id id) {
  uint16_t at = 0;
  for (size_t i = 0;; ++i) {
    if (fields[i].element_size > 1) at = uint16_t((at + 1) & ~1);
    if (i == size_t(id)) return at;
    at = uint16_t(at + fields[i].element_size * fields[i].count);
  }
}

constexpr uint16_t layout_end() {
  const Field& last = fields.back();
  return uint16_t(offset_of(Id(fields.size() - 1)) + last.element_size * last.count);
}

template <class T>
class Var {
 public:
  constexpr explicit Var(uint16_t offset) : off_(offset) {}
  pc::FarPtr address() const { return {off_, segment}; }

  operator T() const {
    if constexpr (std::is_same_v<T, pc::FarPtr>) {
      return {pc::peekw(address()), pc::peekw(address() + 2)};
    } else if constexpr (sizeof(T) == 1) {
      return T(pc::peekb(address()));
    } else {
      return T(pc::peekw(address()));
    }
  }
  const Var& operator=(T value) const {
    if constexpr (std::is_same_v<T, pc::FarPtr>) {
      pc::pokew(address(), value.off);
      pc::pokew(address() + 2, value.seg);
    } else if constexpr (sizeof(T) == 1) {
      pc::pokeb(address(), uint8_t(value));
    } else {
      pc::pokew(address(), uint16_t(value));
    }
    return *this;
  }
  const Var& operator=(const Var& other) const { return *this = T(other); }
  // Arithmetic wraps in the field's own width, as the machine's stores do.
  const Var& operator+=(int delta) const { return *this = T(T(*this) + delta); }
  const Var& operator-=(int delta) const { return *this = T(T(*this) - delta); }
  const Var& operator++() const { return *this += 1; }
  const Var& operator--() const { return *this -= 1; }

 private:
  uint16_t off_;
};

template <class T, int N>
class Array {
 public:
  constexpr explicit Array(uint16_t offset) : off_(offset) {}
  static constexpr int size() { return N; }
  Var<T> operator[](int i) const { return Var<T>(uint16_t(off_ + i * sizeof(T))); }
  pc::FarPtr address() const { return {off_, segment}; }

 private:
  uint16_t off_;
};

template <class T, int N>
using View = std::conditional_t<N == 1, Var<T>, Array<T, N>>;

}  // namespace dseg

// The views, one per field, under the field's own name.
#define TUMKA_VIEW(name, type, count) \
  inline constexpr dseg::View<type, count> name{dseg::offset_of(dseg::Id::name)};
TUMKA_DATA_SEGMENT(TUMKA_VIEW)
#undef TUMKA_VIEW
