#pragma once
// A module file played in the page through the show's loader and mixer, as `tumka mod` plays
// it: the header of what it holds, then its sound at the module's rate with the time, position
// and row, until the song wraps to its start (ten minutes at most), or the page stops it.
#include <cstdint>
#include <string>

namespace host {

// The status `tumka mod` would end with: 0, 1 when the loader refused the module (the page
// shows the one line why), 2 when the file is not a module at all.
int play_module_in_page(const std::string& path, uint16_t rate_hz);

}  // namespace host
