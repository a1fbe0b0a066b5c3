// The font loader on any bytes, then the credits' layout of words through the glyph offsets it
// left, whether it took the font or refused it.
#include <cstddef>
#include <cstdint>

#include "fuzz/data_file.h"
#include "fuzz/reused_machine.h"
#include "gfx/font.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"

namespace {

constexpr uint16_t strip_bytes = 36 * 160;
// Between them every glyph of the font's set, and a letter it lacks.
constexpr const char* words[] = {"ABCDE", "FGHIJ", "KLMNO",  "PQRST", "UVWXY",  "Z\217\216\2310",
                                 "12345", "6789!", "\"'+-.", "/:;=?", "\\_,<>", "a b c"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No machine code runs but the BIOS's stubs: a translator made again at each reset would be
  // all cost.
  static pc::Machine machine(fuzz::data_folder_config(pc::CpuEngine::interpreter));
  fuzz::write_data_file("fuzz.ff2", data, size);
  fuzz::run_then_reset(machine, [](pc::Machine&) {
    set_mode13h();
    glyph_buffer = pc::farmalloc(font_buffer_size(32));
    for (uint16_t& offset : glyph_offset) offset = 0;
    load_font("fuzz.ff2", glyph_buffer);
    text_strip = pc::farmalloc(strip_bytes);
    for (const char* word : words) lay_out_word(word);
  });
  return 0;
}
