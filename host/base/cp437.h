#pragma once
// Code page 437 to UTF-8, for console output on a modern terminal.
#include <string>
#include <string_view>

namespace host {

std::string cp437_to_utf8(std::string_view bytes);

}  // namespace host
