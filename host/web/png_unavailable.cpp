// The page's program writes no PNG files (the page saves its pictures itself); a show run asked
// for one fails as a file that cannot be written would, naming it.
#include "host/files/output_file.h"
#include "host/files/png_writer.h"

namespace host {

void write_png_rgb(const std::string& path, int, int, const std::vector<uint8_t>&, PngEffort) {
  throw OutputError(path, "the page's program writes no PNG files (the native program does)");
}

}  // namespace host
