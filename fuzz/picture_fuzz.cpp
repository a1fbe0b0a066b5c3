// The picture loader on any bytes, in mode 13h as the show calls it.
#include <cstddef>
#include <cstdint>

#include "fuzz/data_file.h"
#include "fuzz/reused_machine.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ReusedMachine machine(fuzz::data_folder_config());
  fuzz::write_data_file("fuzz.lbm", data, size);
  machine.run([](pc::Machine&) {
    set_mode13h();
    load_lbm("fuzz.lbm");
  });
  return 0;
}
