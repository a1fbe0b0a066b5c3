/*
 * Runs the show's own picture and font loaders on an emulated machine and turns what they leave
 * behind into a PNG. Each command checks the input file, builds a machine in mode 13h and calls
 * the loader. It then looks up each pixel's colour index in the emulated DAC, so the palette the
 * loader set decides the colours. A picture is read back from video memory, a font from the glyph
 * buffer.
 */
#include "host/app/cmd_picture.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "gfx/font.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/files/png_writer.h"
#include "host/run/command_machine.h"
#include "pc/clib.h"
#include "pc/memory_map.h"

namespace host {

namespace {

// A machine for the file, in mode 13h.
class PictureMachine : public CommandMachine {
 public:
  explicit PictureMachine(const std::string& file) : CommandMachine(file) { set_mode13h(); }
};

// A 6-bit DAC component widened to 8 bits, 63 giving 255.
uint8_t widen(uint8_t v) {
  // The top two bits are repeated at the bottom so the range ends at full white: 63 gives 252 | 3
  // = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
  return uint8_t(v << 2 | v >> 4);
}

void put_colour(std::vector<uint8_t>& rgb, size_t pixel, const std::array<uint8_t, 3>& dac) {
  for (int c = 0; c < 3; ++c) rgb[pixel * 3 + size_t(c)] = widen(dac[size_t(c)]);
}

// The loader's reason, as the one line a refused file gets.
int refused(const std::string& file, const CommandSink& sink, const char* what) {
  // The sink's reason wins when there is one; the general wording covers a loader that failed
  // without leaving any.
  std::cerr << "tumka: " << file << ": "
            << (sink.reason.empty() ? std::string("not ") + what + " the show can load"
                                    : sink.reason)
            << "\n";
  return exit_status::module_refused;
}

// 11 columns by 5 rows hold exactly the font's 55 glyphs.
constexpr int sheet_columns = 11, sheet_rows = 5, gap = 4;
constexpr uint8_t sheet_background[3] = {24, 24, 32};

}  // namespace

int show_picture_file(const std::string& file, const std::string& png) {
  check_input_file(file);
  PictureMachine m(file);
  if (load_lbm(m.file_name()) != 0) return refused(file, m.sink, "a picture");
  constexpr int w = 320, h = 200;
  std::vector<uint8_t> rgb(w * h * 3);
  for (uint16_t i = 0; i < w * h; ++i) {
    const uint8_t index = pc::peekb(pc::FarPtr{i, pc::memory_map::video_seg});
    put_colour(rgb, i, m.machine.vga.dac_entry(index));
  }
  write_png_rgb(png, w, h, rgb);
  return 0;
}

int show_font_file(const std::string& file, const std::string& png) {
  check_input_file(file);
  PictureMachine m(file);
  // Sized for the largest glyph load_font accepts, because the real size is known only once the
  // file is read: 32 * 32 * 55 + 2 = 56322 bytes.
  glyph_buffer = pc::farmalloc(font_buffer_size(32));
  if (load_font(m.file_name(), glyph_buffer) != 0) return refused(file, m.sink, "a font");
  // load_font leaves the glyph size in byte 0. Size 32 makes a cell of 36 and a sheet of 400 by
  // 184, with a gap on every outer edge too.
  const int s = glyph_buffer[0], cell = s + gap;
  const int w = sheet_columns * cell + gap, h = sheet_rows * cell + gap;
  std::vector<uint8_t> rgb(size_t(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = sheet_background[i % 3];
  for (int g = 0; g < 55; ++g) {
    const int left = gap + (g % sheet_columns) * cell, top = gap + (g / sheet_columns) * cell;
    for (int y = 0; y < s; ++y) {
      for (int x = 0; x < s; ++x) {
        // glyph_offset already counts the size byte, so glyph 0 starts at 1.
        const uint8_t index = glyph_buffer[uint16_t(glyph_offset[g] + y * s + x)];
        put_colour(rgb, size_t((top + y) * w + left + x), m.machine.vga.dac_entry(index));
      }
    }
  }
  write_png_rgb(png, w, h, rgb);
  return 0;
}

std::vector<Subcommand> add_picture_commands(CLI::App& app) {
  struct Args {
    std::string file, png;
  };
  // Shared because the options write into it during the parse and the commands read it later, both
  // after this function has returned.
  const auto args = std::make_shared<Args>();
  CLI::App* picture = app.add_subcommand("picture", "Show a picture file with the show's loader");
  CLI::App* font = app.add_subcommand("font", "Show a font file's 55 glyphs as a sheet");
  for (CLI::App* sub : {picture, font}) {
    sub->add_option("FILE", args->file, "The file to load")->required();
    sub->add_option("--png", args->png, "The PNG to write")->required();
  }
  return {{picture, [args] { return show_picture_file(args->file, args->png); }},
          {font, [args] { return show_font_file(args->file, args->png); }}};
}

}  // namespace host
