/*
 * Lays a module out as one run of bytes: title, sample headers, order list, tag, patterns, sample
 * data. Each helper appends to the same vector, so the order of calls in mod_file is the file's
 * layout. Sample sizes, note numbers and the counts of samples and positions are checked along the
 * way, and a bad one throws before any bytes are returned.
 */
#include "tools/make_assets/mod_writer.h"

#include <stdexcept>

#include "music/period_table.h"
#include "tools/make_assets/big_endian.h"

namespace assets {

namespace {

// Cuts longer text and fills shorter text with zeros, so the field keeps its width.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void put_header(std::vector<uint8_t>& out, const Sample* s) {
  // An unused slot still takes the 30 bytes of a full header (22 + 2 + 1 + 1 + 2 + 2), which keeps
  // later fields at their offsets.
  if (!s) return put_text(out, "", 30);
  if (s->data.size() % 2 || s->data.size() > 131070 || s->loop_start % 2 || s->loop_length % 2 ||
      s->loop_start + s->loop_length > s->data.size())
    throw std::invalid_argument("sample " + s->name + " does not fit the module's fields");
  put_text(out, s->name, 22);
  // Lengths are stored in 16-bit words: 131070 bytes become 65535, the most the field holds.
  put_be16(out, uint32_t(s->data.size() / 2));
  out.push_back(0);  // finetune
  out.push_back(s->volume);
  const bool looped = s->loop_length >= 4;
  put_be16(out, looped ? s->loop_start / 2 : 0);
  // A loop length of one word is the format's mark for no loop.
  put_be16(out, looped ? s->loop_length / 2 : 1);
}

void put_cell(std::vector<uint8_t>& out, const Cell& c) {
  const uint16_t period = c.note >= 0 ? note_period(c.note) : 0;
  // The instrument number is split: 17 puts 0x10 here, above the period's high bits, and 1 in the
  // top half of the third byte.
  out.push_back(uint8_t((c.instrument & 0x10) | (period >> 8)));
  out.push_back(uint8_t(period));
  out.push_back(uint8_t((c.instrument & 0x0F) << 4 | (c.effect & 0x0F)));
  out.push_back(c.param);
}

}  // namespace

// The sequencer's own table, its finetune 0 row: three octaves, C-1 to B-3.
uint16_t note_period(int note) {
  if (note < 0 || note >= notes_per_row) throw std::out_of_range("no such note");
  return period_table[note];
}

std::vector<uint8_t> mod_file(const Module& m) {
  if (m.samples.size() > 31 || m.order.empty() || m.order.size() > 128)
    throw std::invalid_argument("module does not fit the format");
  std::vector<uint8_t> out;
  put_text(out, m.title, 20);
  for (size_t i = 0; i < 31; ++i) put_header(out, i < m.samples.size() ? &m.samples[i] : nullptr);
  out.push_back(uint8_t(m.order.size()));
  out.push_back(127);  // the byte trackers put after the song length
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.order.size() ? m.order[i] : 0);
  put_text(out, "M.K.", 4);
  for (const Pattern& p : m.patterns)
    for (const auto& row : p)
      for (const Cell& c : row) put_cell(out, c);
  for (const Sample& s : m.samples)
    for (const int8_t v : s.data) out.push_back(uint8_t(v));
  return out;
}

}  // namespace assets
