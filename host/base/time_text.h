#pragma once
// Durations as the live lines and summaries show them.
#include <string>

namespace host {

// Minutes, seconds and tenths: "4:03.2".
std::string minutes_and_seconds(double seconds);

}  // namespace host
