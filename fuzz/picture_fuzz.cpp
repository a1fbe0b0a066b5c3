// The picture loader on any bytes, in mode 13h as the show calls it.
#include <cstddef>
#include <cstdint>

#include "fuzz/data_file.h"
#include "fuzz/reused_machine.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No machine code runs but the BIOS's stubs: a translator made again at each reset would be
  // all cost.
  static pc::Machine machine(fuzz::data_folder_config(pc::CpuEngine::interpreter));
  fuzz::write_data_file("fuzz.lbm", data, size);
  fuzz::run_then_reset(machine, [](pc::Machine&) {
    set_mode13h();
    load_lbm("fuzz.lbm");
  });
  return 0;
}
