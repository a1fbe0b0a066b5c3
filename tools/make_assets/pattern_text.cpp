/*
 * Reads a line of tokens into successive rows of one channel: write_part splits the text at
 * whitespace, parse_token builds a cell from each token, and note_number turns names into numbers.
 * Malformed text throws, leaving rows already written in place.
 */
#include "tools/make_assets/pattern_text.h"

#include <sstream>
#include <stdexcept>

namespace assets {

namespace {

Cell parse_token(const std::string& token, const Part& part) {
  const size_t colon = token.find(':');
  const std::string head = token.substr(0, colon);
  Cell c;
  if (head == "~")
    c.effect = 4;
  else if (head == ">")
    c.effect = 3;
  else if (head.size() == 1 && head != ".")
    c = part.drums.at(head[0]);
  else if (head.size() == 3)
    c.note = int8_t(note_number(head)), c.instrument = part.instrument;
  else if (!head.empty() && head != ".")
    throw std::invalid_argument("bad token " + token);
  // The suffix replaces whatever effect the head or the drum's cell set: C-3:C20 gives effect 12
  // with parameter 32.
  if (colon != std::string::npos) {
    const std::string fx = token.substr(colon + 1);
    if (fx.size() != 3) throw std::invalid_argument("bad effect in " + token);
    c.effect = uint8_t(std::stoi(fx.substr(0, 1), nullptr, 16));
    c.param = uint8_t(std::stoi(fx.substr(1), nullptr, 16));
  }
  return c;
}

}  // namespace

int note_number(const std::string& name) {
  static const std::string letters = "C-C#D-D#E-F-F#G-G#A-A#B-";
  const size_t at = letters.find(name.substr(0, 2));
  // An odd position means the match straddles two names, as -C does.
  if (name.size() != 3 || at == std::string::npos || at % 2 || name[2] < '1' || name[2] > '3')
    throw std::invalid_argument("bad note " + name);
  return (name[2] - '1') * 12 + int(at / 2);
}

int write_part(Pattern& pattern, int channel, int row, const Part& part, const std::string& text) {
  std::istringstream in(text);
  for (std::string token; in >> token; ++row) {
    if (row >= rows_per_pattern) throw std::invalid_argument("part runs past row 63: " + text);
    const Cell c = parse_token(token, part);
    // An empty token leaves the row's existing cell alone but still uses up the row.
    if (c.note >= 0 || c.effect || c.param || c.instrument)
      pattern[size_t(row)][size_t(channel)] = c;
  }
  return row;
}

}  // namespace assets
