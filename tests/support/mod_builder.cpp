/*
 * Turns the title, instruments, order list and patterns collected by the builder into one module
 * image. Sections are appended strictly in file order, so each one's offset follows from the sizes
 * of those before it.
 */
#include "tests/support/mod_builder.h"

#include <algorithm>

namespace modfile {

namespace {

void put_be(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

}  // namespace

std::vector<uint8_t> Builder::bytes() const {
  std::vector<uint8_t> out(20, 0);
  std::copy_n(title_.begin(), std::min<size_t>(title_.size(), 20), out.begin());
  for (const Instrument& ins : instruments_) {
    std::vector<uint8_t> h(30, 0);
    std::copy_n(ins.name.begin(), std::min<size_t>(ins.name.size(), 22), h.begin());
    put_be(h, 22, ins.length_words);
    h[24] = ins.finetune;
    h[25] = ins.volume;
    put_be(h, 26, ins.loop_start_words);
    put_be(h, 28, ins.loop_length_words);
    out.insert(out.end(), h.begin(), h.end());
  }
  out.push_back(song_length_);
  out.push_back(127);
  out.insert(out.end(), order_.begin(), order_.end());
  // A non-empty tag must have at least four characters, since exactly four are copied.
  if (!tag_.empty()) out.insert(out.end(), tag_.begin(), tag_.begin() + 4);
  // The file stores no pattern count, so the highest number in all 128 order slots decides, even
  // in slots past the song length. With 0 and 2 in use, patterns 0 to 2 are written, pattern 1 as
  // zeros if it has no cells.
  int highest = 0;
  for (uint8_t p : order_) highest = std::max<int>(highest, p);
  for (int p = 0; p <= highest; ++p) {
    if (p < int(patterns_.size()))
      out.insert(out.end(), patterns_[p].begin(), patterns_[p].end());
    else
      out.resize(out.size() + pattern_size(), 0);
  }
  for (const Instrument& ins : instruments_) {
    std::vector<int8_t> data = ins.data;
    data.resize(size_t(ins.length_words) * 2, 0);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

}  // namespace modfile
