#include "sound/sb_driver.h"

#include "common/data_segment.h"
#include "common/vga_ports.h"
#include "pc/clib.h"
#include "sound/mixer.h"

pc::FarPtr dma_half[2];
uint16_t play_half = 0;
uint16_t block_len = 0;
pc::FarPtr saved_vector;

namespace {

// DSP registers, from sb_port.
constexpr uint16_t dsp_reset_reg = 0x06, dsp_read_data = 0x0A, dsp_write = 0x0C,
                   dsp_read_status = 0x0E;
constexpr uint8_t dsp_ready = 0xAA;
constexpr uint8_t dsp_busy = 0x80;
constexpr uint8_t cmd_speaker_on = 0xD1, cmd_speaker_off = 0xD3, cmd_time_constant = 0x40,
                  cmd_single_cycle_8bit = 0x14;
constexpr int dsp_reset_tries = 100;
constexpr uint16_t dsp_reset_wait_ms = 2;

// The 8237's registers of channel 1.
constexpr uint16_t dma_mask_reg = 0x0A, dma_mode_reg = 0x0B, dma_flip_flop = 0x0C,
                   dma_ch1_address = 0x02, dma_ch1_count = 0x03, dma_ch1_page = 0x83;
constexpr uint8_t dma_mask_ch1 = 0x05, dma_unmask_ch1 = 0x01;
// Single transfer, address increment, no auto-initialisation, memory to device, channel 1.
constexpr uint8_t dma_mode_play_ch1 = 0x49;

constexpr uint16_t pic_master_mask = 0x21, pic_slave_mask = 0xA1, pic_master_cmd = 0x20;
constexpr uint8_t pic_eoi = 0x20;

using vga_port::input_status, vga_port::vertical_retrace;

bool started = false;

void dsp_write_byte(uint8_t value) {
  dsp_wait_write();
  pc::outp(sb_port + dsp_write, value);
}

}  // namespace

bool sound_started() {
  return started;
}

void dsp_reset(uint16_t port) {
  for (int i = 0; i < dsp_reset_tries; ++i) {
    pc::outp(port + dsp_reset_reg, 1);
    pc::delay(dsp_reset_wait_ms);
    pc::outp(port + dsp_reset_reg, 0);
    pc::delay(dsp_reset_wait_ms);
    if (pc::inp(port + dsp_read_data) == dsp_ready) return;
  }
}

bool dsp_wait_write() {
  const pc::Nanos give_up = pc::machine_time() + dsp_write_timeout_ns;
  while (pc::inp(sb_port + dsp_write) & dsp_busy)
    if (pc::machine_time() > give_up) return false;
  return true;
}

void dsp_set_time_constant(uint16_t rate) {
  const uint16_t t = uint16_t(256 - 1000000 / uint32_t(rate));
  dsp_write_byte(cmd_time_constant);
  dsp_write_byte(uint8_t(t));
}

void dsp_play_block(uint16_t len) {
  const uint16_t count = uint16_t(len - 1);
  dsp_write_byte(cmd_single_cycle_8bit);
  dsp_write_byte(uint8_t(count));
  dsp_write_byte(uint8_t(count >> 8));
}

void dma_set_address(uint16_t seg, uint16_t off) {
  pc::outp(dma_ch1_address, uint8_t(off));
  pc::outp(dma_ch1_address, uint8_t(off >> 8));
  pc::outp(dma_ch1_page, uint8_t(seg >> 12));
}

void dma_set_count(uint16_t len) {
  const uint16_t count = uint16_t(len - 1);
  pc::outp(dma_ch1_count, uint8_t(count));
  pc::outp(dma_ch1_count, uint8_t(count >> 8));
}

void pic_set_irq(uint16_t irq, uint16_t enable) {
  if (irq > 15) return;
  const uint16_t port = irq >= 8 ? pic_slave_mask : pic_master_mask;
  const uint8_t bit = uint8_t(1u << (irq & 7));
  const uint8_t mask = pc::inp(port);
  pc::outp(port, enable ? uint8_t(mask & ~bit) : uint8_t(mask | bit));
}

// Both conversions move whole paragraphs between segment and offset at once; the result is the
// one the step-by-step loops (16 bytes of offset for one segment) arrive at.
pc::FarPtr normalize_far(pc::FarPtr ptr) {
  return {uint16_t(ptr.off & 0xF), uint16_t(ptr.seg + (ptr.off >> 4))};
}

pc::FarPtr page_align_far(pc::FarPtr ptr) {
  const pc::FarPtr n = normalize_far(ptr);
  const uint16_t into_page = n.seg & 0x0FFF;
  return {uint16_t(n.off + into_page * 16), uint16_t(n.seg - into_page)};
}

void sb_irq_handler() {
  // The mixer runs interpreted code: whatever this interrupted finds its registers unchanged.
  pc::Regs& regs = pc::cpu_registers();
  const pc::Regs interrupted = regs;
  regs.ds = dseg::segment;

  while (!(pc::inp(input_status) & vertical_retrace)) pc::idle();
  pc::inp(sb_port + dsp_read_status);

  pc::outp(dma_mask_reg, dma_mask_ch1);
  pc::outp(dma_flip_flop, 0x00);
  pc::outp(dma_mode_reg, dma_mode_play_ch1);
  dma_set_address(dma_half[play_half].seg, dma_half[play_half].off);
  dma_set_count(block_len);
  pc::outp(dma_mask_reg, dma_unmask_ch1);
  dsp_play_block(block_len);
  pc::outp(pic_master_cmd, pic_eoi);

  play_half = uint16_t(1 - play_half);
  mix_out = dma_half[play_half];
  mix_block();
  frame_ready = 1;

  regs = interrupted;
}

namespace {

// Two halves of n bytes inside one 64 KiB page: where the block starts, or else at the start of
// the next page, which the block still covers (it holds 4n + 16 bytes, twice what the halves
// need, plus 16).
void place_halves(pc::FarPtr block, uint16_t n) {
  const pc::FarPtr page = page_align_far(block);
  if (page.off <= uint16_t(0xFFFE - 2 * n)) {
    dma_half[0] = page;
    dma_half[1] = {uint16_t(page.off + n), page.seg};
  } else {
    dma_half[0] = {0x0000, uint16_t(page.seg + 0x1000)};
    dma_half[1] = {n, uint16_t(page.seg + 0x1000)};
  }
}

// The first call runs as an interrupt would, at the start of the next retrace.
void start_first_block() {
  pc::disable();
  while (pc::inp(input_status) & vertical_retrace) pc::idle();
  pc::geninterrupt(sb_vector);
  pc::enable();
}

}  // namespace

void sound_start() {
  started = false;
  play_half = 0;
  dsp_reset(sb_port);
  if (!dsp_wait_write()) {
    pc::cputs("\nNo Sound Blaster answers at 220h!\n");
    return;
  }
  pc::outp(sb_port + dsp_write, cmd_speaker_on);
  dsp_set_time_constant(mix_rate);

  const uint16_t n = uint16_t(mix_rate / 50);
  const pc::FarPtr block = pc::farmalloc(4 * uint32_t(n) + 16);
  if (block.is_null()) {
    pc::cputs("\nOut of memory!\n");
    return;
  }
  place_halves(block, n);
  mix_samples = uint16_t(mix_rate / 70);
  block_len = uint16_t(mix_rate / 70 - mix_rate / 4000);

  mix_out = dma_half[0];
  mix_block();

  pic_set_irq(sb_irq, 1);
  saved_vector = pc::getvect(sb_vector);
  pc::setvect(sb_vector, pc::native_entry(sb_irq_handler, pc::EntryReturn::interrupt_return));
  start_first_block();
  started = true;
}

void sound_stop() {
  started = false;
  pic_set_irq(sb_irq, 0);
  pc::setvect(sb_vector, saved_vector);
  dsp_write_byte(cmd_speaker_off);
  pc::outp(dma_mask_reg, dma_mask_ch1);
  dsp_reset(sb_port);
  pc::int86(0x10, pc::Regs{.ax = 0x0003});  // BIOS video mode 03h: 80x25 text
}
