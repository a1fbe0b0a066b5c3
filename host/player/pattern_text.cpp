/*
 * Turns rows of the loaded patterns into text and picks out the effects the engine leaves out.
 * row_cells reads one row from the machine's memory, and the other functions work only on the
 * cells it returns.
 */
#include "host/player/pattern_text.h"

#include <cstdio>

namespace host {

namespace {

// Four cells of 4 bytes make a row, so row 63 starts 1008 bytes into its pattern.
constexpr uint16_t row_bytes = 16, cell_bytes = 4;
const char* const note_names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};

// The extended effects (E, by their high nibble) the engine leaves out, and whether a
// parameter of 0 acts too (E50 sets finetune 0, EC0 cuts at once; E60 only marks a loop's start).
struct Extended {
  uint8_t hi;
  bool zero_acts;
  IgnoredEffect effect;
};
// ignored_effects reports in the order of this table, not in voice order.
constexpr Extended extended[] = {
    {0x3, false, {"E3x", "glissando"}},        {0x4, false, {"E4x", "vibrato waveform"}},
    {0x5, true, {"E5x", "set finetune"}},      {0x6, false, {"E6x", "pattern loop"}},
    {0x7, false, {"E7x", "tremolo waveform"}}, {0x9, false, {"E9x", "retrigger"}},
    {0xC, true, {"ECx", "note cut"}},          {0xD, false, {"EDx", "note delay"}},
    {0xE, false, {"EEx", "pattern delay"}},    {0xF, false, {"EFx", "invert loop"}},
};

}  // namespace

RowCells row_cells(const pc::Memory& memory, uint16_t pattern, uint16_t row) {
  RowCells cells{};
  // The slot number is tested before it indexes the table. A refused row comes back as zeroed
  // cells, which print as "--- .. ...".
  if (pattern >= pattern_slots || patterns[pattern].is_null() || row > 63) return cells;
  const uint32_t at = patterns[pattern].linear() + uint32_t(row) * row_bytes;
  for (size_t v = 0; v < cells.size(); ++v) {
    const uint32_t c = at + uint32_t(v) * cell_bytes;
    cells[v] = {memory.read8(c), memory.read8(c + 1), memory.read8(c + 2), memory.read8(c + 3)};
  }
  return cells;
}

std::string cell_text(const PatternCell& cell) {
  char text[16];
  const std::string note =
      cell.note == 0 ? "---"
                     : note_names[(cell.note - 1) % 12] + std::to_string((cell.note - 1) / 12 + 1);
  char instrument[8] = "..";
  if (cell.instrument != 0) std::snprintf(instrument, sizeof instrument, "%02u", cell.instrument);
  char effect[8] = "...";
  // Effect 0 with a parameter is still shown: parameter 0x37 prints "037".
  if (cell.effect != 0 || cell.parameter != 0)
    std::snprintf(effect, sizeof effect, "%X%02X", cell.effect, cell.parameter);
  std::snprintf(text, sizeof text, "%s %s %s", note.c_str(), instrument, effect);
  return text;
}

std::string row_text(int pos, int row, const RowCells& cells, int columns) {
  char start[16];
  std::snprintf(start, sizeof start, "%3d %2d", pos, row);
  std::string line = start;
  for (const PatternCell& cell : cells) {
    const std::string more = line + " | " + cell_text(cell);
    // Voices are dropped whole. With a 6-character start and 13 for each voice, 40 columns hold
    // two (32) and all four need 58.
    if (int(more.size()) > columns) break;
    line = more;
  }
  return line;
}

std::vector<IgnoredEffect> ignored_effects(const RowCells& cells) {
  std::vector<IgnoredEffect> found;
  for (const Extended& e : extended) {
    for (const PatternCell& cell : cells) {
      const uint8_t hi = cell.parameter >> 4, lo = cell.parameter & 0x0F;
      // Parameter 0x93 matches E9x; 0x60 is passed over as its low nibble is 0, while 0xC0 counts.
      if (cell.effect == 0xE && hi == e.hi && (lo != 0 || e.zero_acts)) {
        found.push_back(e.effect);
        // One voice is enough, so an effect is listed once for a row.
        break;
      }
    }
  }
  return found;
}

}  // namespace host
