#pragma once
// The bytes a terminal sends for keys, turned into the PC keys the show knows: characters,
// cursor and editing keys and F1-F12 from complete CSI (ESC [ ... final) and SS3 (ESC O ...)
// sequences with any parameters (modifiers are dropped), Alt+key as ESC and the key, and a lone
// Esc, told from the start of a sequence by the terminal staying quiet after it. Sequences for
// keys a PC keyboard does not have are dropped whole.
#include <cstdint>
#include <string>
#include <vector>

#include "host/base/keys.h"

namespace host {

class TerminalKeyDecoder {
 public:
  // An ESC followed by nothing for this long is the Esc key. Long enough for a sequence whose
  // bytes come apart over a slow link, short enough not to be felt.
  static constexpr int64_t lone_esc_quiet_ms = 100;

  // A byte the terminal sent, read at `ms` on a steady clock.
  void feed(uint8_t byte, int64_t ms);
  // Every key decoded so far, and a sequence left unfinished once the terminal has been quiet
  // for lone_esc_quiet_ms at `ms`: ESC alone is Esc, ESC [ and ESC O are Alt+[ and Alt+O.
  std::vector<Key> take(int64_t ms);

 private:
  void plain(uint8_t byte);
  void after_esc(uint8_t byte);
  void in_sequence(uint8_t byte);
  void finish_sequence(char final_byte);
  void push(const std::optional<Key>& key) {
    if (key) keys_.push_back(*key);
  }

  std::string pending_;  // the sequence begun, from its ESC
  int64_t last_byte_ms_ = 0;
  std::vector<Key> keys_;
};

}  // namespace host
