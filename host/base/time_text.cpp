/*
 * Rounds to whole tenths before splitting, so 59.96 becomes 600 tenths and prints 1:00.0, not
 * 0:60.0.
 */
#include "host/base/time_text.h"

#include <cstdio>

namespace host {

std::string minutes_and_seconds(double seconds) {
  const long tenths = long(seconds * 10 + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

}  // namespace host
