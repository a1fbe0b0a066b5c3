// The generated routines, read back by an independent disassembler, say what they mean to say.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"
#include "scenes/line_copier.h"
#include "scenes/row_scaler.h"
#include "scenes/warp_grid.h"
#include "tests/scenes/code_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using scenes_test::Bytes;
using Lines = std::vector<std::string>;

// The shell reports a missing command with a non-zero status, so on a system without ndisasm the
// tests skip instead of failing.
bool have_ndisasm() {
  return std::system("ndisasm -h >/dev/null 2>&1") == 0;
}

// The instructions of a 16-bit routine as ndisasm prints them, without addresses and bytes.
Lines disassemble(const Bytes& code) {
  // Declared before the pipe and so destroyed after it: pclose waits for ndisasm to finish with
  // the file before this object goes.
  const test_support::ScratchFolder scratch("routine");
  const std::string command = "ndisasm -b 16 " + scratch.write("routine.bin", code).string();
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  Lines lines;
  std::array<char, 256> buffer;
  // If popen fails, the pipe is null and the result stays empty, which then differs from the
  // expected listing.
  while (pipe && fgets(buffer.data(), int(buffer.size()), pipe.get())) {
    std::istringstream line(buffer.data());
    std::string address, bytes, instruction;
    // These two words are dropped; what is left of the line, operands with their spaces included,
    // is the instruction.
    line >> address >> bytes;
    std::getline(line >> std::ws, instruction);
    lines.push_back(instruction);
  }
  return lines;
}

TEST(Disassembly, RowScalerIsLoadsAndStoresOnly) {
  if (!have_ndisasm()) GTEST_SKIP() << "ndisasm (package nasm) is not installed";
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  const pc::FarPtr code = pc::farmalloc(2048);
  // The step is 160 columns in 16.16 fixed point over 3 pixels, about 53.33, so the truncated
  // positions 53, 106 and 159 give 53 loads per pixel.
  const uint16_t length = generate_row_scaler(code, 3, 0xA00000u / 3);
  Lines expected = {"mov ds,ax", "lodsb", "dec si"};
  for (int k = 0; k < 3; ++k) {
    expected.insert(expected.end(), 53, "lodsb");
    expected.push_back("stosb");
  }
  expected.push_back("retf");
  EXPECT_EQ(disassemble(scenes_test::read_bytes(code, length)), expected);
}

TEST(Disassembly, LineCopierAddsItsIncrementsBeforeEachCopy) {
  if (!have_ndisasm()) GTEST_SKIP() << "ndisasm (package nasm) is not installed";
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  span_code = pc::farmalloc(span_code_bytes);
  WarpGrid grid;
  compute_warp_grid(126, 0, -79, grid);  // a quarter turn: every increment after the first is -321
  generate_grid_line_copier(grid);
  // The first increment, -1, undoes the advance of the movsb before it, so the same byte is copied
  // twice. Below, 0xfebf is -321: one row up once movsb has added its 1.
  Lines expected = {"mov ds,ax", "movsb", "add si,0xffff", "movsb"};
  for (int t = 1; t < span_step_count; ++t) {
    expected.push_back("add si,0xfebf");
    expected.push_back("movsb");
  }
  expected.push_back("retf");
  EXPECT_EQ(disassemble(scenes_test::read_bytes(span_code, line_copier_bytes)), expected);
}

}  // namespace
