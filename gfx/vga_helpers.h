#pragma once
// VGA mode set-up and register helpers of the show.
#include <cstdint>

void set_mode13h();
void set_text_mode();
void set_unchained_mode();
void set_start_address(uint16_t offset);
void set_max_scan_line(uint16_t value);
void screen_off();
void screen_on();
void set_dac_entry(uint16_t index, uint16_t red, uint16_t green, uint16_t blue);
void clear_screen();
void vertical_line(uint16_t x, uint16_t y_bottom, uint16_t y_top, uint16_t colour);
