#pragma once
// The Sound Blaster driver: double-buffered single-cycle DMA locked to the vertical retrace.
// Every block starts at the beginning of a retrace and is a little shorter than a frame, so the
// card's end-of-block interrupt comes once per frame; the interrupt routine starts the next
// block, mixes the other half and sets frame_ready.
#include <cstdint>

#include "pc/far_ptr.h"

// Fixed settings: DSP base port, interrupt line 7 (vector 0Fh), DMA channel 1.
inline constexpr uint16_t sb_port = 0x220;
inline constexpr uint16_t sb_irq = 7;
inline constexpr uint8_t sb_vector = 0x0F;

// How long dsp_wait_write waits for the DSP in machine time before it decides no card answers.
inline constexpr int64_t dsp_write_timeout_ns = 100'000'000;

// The double buffer's two halves, page-aligned (segment a multiple of 1000h); the half the next
// block plays; samples per block; vector 0Fh as found before it was hooked.
extern pc::FarPtr dma_half[2];
extern uint16_t play_half;
extern uint16_t block_len;
extern pc::FarPtr saved_vector;

void sound_start();
void sound_stop();
// Whether sound_start got the interrupt running (it says nothing to its caller otherwise).
bool sound_started();
// The interrupt routine on vector 0Fh, reached through a native stub that ends in IRET.
void sb_irq_handler();

void dsp_reset(uint16_t port);
// True once the DSP can take a byte; false when it stayed busy for dsp_write_timeout_ns.
bool dsp_wait_write();
void dsp_set_time_constant(uint16_t rate);
void dsp_play_block(uint16_t len);
void dma_set_address(uint16_t seg, uint16_t off);
void dma_set_count(uint16_t len);
void pic_set_irq(uint16_t irq, uint16_t enable);
// The same address with an offset of 0 to 15.
pc::FarPtr normalize_far(pc::FarPtr ptr);
// The same address with the segment at the base of its 64 KiB physical page.
pc::FarPtr page_align_far(pc::FarPtr ptr);
