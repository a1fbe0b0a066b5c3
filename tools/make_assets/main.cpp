// make_assets DIR: writes the show's default data files into DIR, the same bytes every run.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "tools/make_assets/font_writer.h"
#include "tools/make_assets/iff_writer.h"
#include "tools/make_assets/mod_writer.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/song.h"

namespace {

// The line is printed only once write_whole_file has returned, so a write that throws is not
// reported as done.
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  host::write_whole_file(path.string(), bytes);
  std::cout << "make_assets: wrote " << path.string() << " (" << bytes.size() << " bytes)\n";
}

}  // namespace

// Returns 1 for a wrong argument count or a caught exception, 0 once the last file is written. The
// files go out one after another, so an exception partway leaves the earlier ones in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_assets DIR\n";
    return 1;
  }
  try {
    const std::filesystem::path dir = argv[1];
    // Creates missing parents too, and accepts a directory that already exists.
    std::filesystem::create_directories(dir);
    write_file(dir / "naama.lbm", assets::iff_picture(assets::paint_title()));
    write_file(dir / "blasma.lbm", assets::iff_picture(assets::paint_warp()));
    write_file(dir / "pilo.lbm", assets::iff_picture(assets::paint_still()));
    write_file(dir / "vaalee.lbm", assets::iff_picture(assets::paint_height_field()));
    write_file(dir / "daend.lbm", assets::iff_picture(assets::paint_closing()));
    write_file(dir / "tuvikko.ff2", assets::font_file(assets::draw_glyphs()));
    // The song is composed and encoded before write_file is entered, so a module that mod_file
    // rejects never reaches the disk.
    write_file(dir / "physical.mod", assets::mod_file(assets::compose_song()));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_assets: " << e.what() << "\n";
    return 1;
  }
}
