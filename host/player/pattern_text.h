#pragma once
// A module's rows as a tracker shows them (note, instrument, effect per voice), and the effects
// of a row that the show's engine does not play. Cells are read from the loaded patterns in the
// machine's memory without costing it time, so this may run inside the sequencer's tick.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/song.h"
#include "pc/memory.h"

namespace host {

using RowCells = std::array<PatternCell, 4>;

// The four cells of `row` of loaded pattern `pattern`; empty cells for a pattern past the slots.
RowCells row_cells(const pc::Memory& memory, uint16_t pattern, uint16_t row);

// "C-3 01 A0F", "--- .. ..." for an empty cell.
std::string cell_text(const PatternCell& cell);
// "12 34 | C-3 01 A0F | ... " with as many voices as fit in `columns`.
std::string row_text(int pos, int row, const RowCells& cells, int columns);

// The effects of the row the engine ignores, each as its code ("E6x") and what it is: the
// extended effects that change the sound or the song's course (pattern loop, pattern delay,
// note cut and delay, retrigger, finetune, glissando, waveforms, invert loop).
struct IgnoredEffect {
  const char* code;
  const char* name;
};
std::vector<IgnoredEffect> ignored_effects(const RowCells& cells);

}  // namespace host
