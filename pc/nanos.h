#pragma once
// Machine time: nanoseconds of virtual time since power-on.
#include <cstdint>
#include <limits>

namespace pc {

using Nanos = int64_t;
constexpr Nanos never = std::numeric_limits<Nanos>::max();
constexpr Nanos ns_per_ms = 1'000'000;

}  // namespace pc
