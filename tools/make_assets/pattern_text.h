#pragma once
// A small text notation for writing one channel of a pattern, one token per row:
//   .        nothing
//   A-2 C#3  a note (C-1 .. B-3) with the channel's instrument
//   K S ...  a drum, looked up in the channel's drum kit
//   ~        go on with the vibrato (400)       >   go on with the tone portamento (300)
//   :EPP     a suffix (or a token of its own): effect E with parameter PP, in hex
// Example: "A-3:446 ~ ~ . C-3:C20 :A02".
#include <map>
#include <string>

#include "tools/make_assets/mod_writer.h"

namespace assets {

struct Part {
  uint8_t instrument = 0;
  std::map<char, Cell> drums;  // for drum parts: letter -> cell
};

// Writes `text` into channel `channel` of `pattern` from row `row` on; returns the row after.
int write_part(Pattern& pattern, int channel, int row, const Part& part, const std::string& text);
// Note number of a name such as "A-2" or "C#3"; throws on anything else.
int note_number(const std::string& name);

}  // namespace assets
