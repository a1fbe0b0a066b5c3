#include "host/terminal/terminal_keys.h"

namespace host {

namespace {

constexpr size_t longest_sequence = 32;  // past this it is no key: dropped

bool is_final(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool is_parameter_or_intermediate(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// The first number of a sequence's parameters ("15;2" gives 15), 0 when there is none.
int first_parameter(const std::string& parameters) {
  int n = 0;
  for (const char c : parameters) {
    if (c < '0' || c > '9' || n > 999) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// ESC [ n ~: the editing keys and F1-F12 by number.
std::optional<Key> tilde_key(int n) {
  using namespace extended_key;
  switch (n) {
    case 1:
    case 7:
      return home;
    case 2:
      return insert;
    case 3:
      return del;
    case 4:
    case 8:
      return end;
    case 5:
      return page_up;
    case 6:
      return page_down;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return function(n - 10);  // F1-F5
  if (n >= 17 && n <= 21) return function(n - 11);  // F6-F10
  if (n == 23 || n == 24) return function(n - 12);  // F11, F12
  return std::nullopt;
}

// A sequence's final letter: cursor keys, Home and End, F1-F4 (CSI or SS3) and Shift+Tab.
std::optional<Key> letter_key(char final_byte) {
  using namespace extended_key;
  switch (final_byte) {
    case 'A':
      return up;
    case 'B':
      return down;
    case 'C':
      return right;
    case 'D':
      return left;
    case 'H':
      return home;
    case 'F':
      return end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function(final_byte - 'P' + 1);
    case 'Z':
      return shift_tab;
    default:
      return std::nullopt;
  }
}

}  // namespace

void TerminalKeyDecoder::feed(uint8_t byte, int64_t ms) {
  last_byte_ms_ = ms;
  if (pending_.empty())
    plain(byte);
  else if (pending_.size() == 1)
    after_esc(byte);
  else
    in_sequence(byte);
}

std::vector<Key> TerminalKeyDecoder::take(int64_t ms) {
  if (!pending_.empty() && ms - last_byte_ms_ >= lone_esc_quiet_ms) {
    if (pending_.size() == 1)
      push(key_for_char(esc));
    else if (pending_.size() == 2)
      push(alt_key_for_char(pending_[1]));  // ESC [ or ESC O and nothing more: Alt+[, Alt+O
    pending_.clear();
  }
  std::vector<Key> keys;
  keys.swap(keys_);
  return keys;
}

void TerminalKeyDecoder::plain(uint8_t byte) {
  if (byte == esc)
    pending_.assign(1, esc);
  else if (byte == 0x7F)  // what most terminals send for Backspace
    push(key_for_char('\b'));
  else if (byte < 0x80)
    push(key_for_char(char(byte)));
  // A byte of a character outside ASCII has no key on the PC's keyboard: dropped.
}

void TerminalKeyDecoder::after_esc(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    pending_ += char(byte);
  } else if (byte == esc) {
    push(key_for_char(esc));  // Esc, and a new sequence may begin
  } else if (byte >= 0x20 && byte <= 0x7E) {
    pending_.clear();
    push(alt_key_for_char(char(byte)));
  } else {
    pending_.clear();
    push(key_for_char(esc));
    plain(byte);
  }
}

void TerminalKeyDecoder::in_sequence(uint8_t byte) {
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  const bool linux_function_key = pending_.size() == 3 && pending_[2] == '[';
  if (pending_ == "\x1b[" && byte == '[') {
    pending_ += '[';
  } else if (!linux_function_key && is_parameter_or_intermediate(byte) &&
             pending_.size() < longest_sequence) {
    pending_ += char(byte);
  } else if (is_final(byte)) {
    finish_sequence(char(byte));
  } else {
    // Not a sequence after all: what was gathered is dropped, the byte stands by itself.
    pending_.clear();
    plain(byte);
  }
}

void TerminalKeyDecoder::finish_sequence(char final_byte) {
  const bool linux_function_key = pending_.size() == 3 && pending_[2] == '[';
  const std::string parameters = pending_.substr(2);
  pending_.clear();
  if (linux_function_key) {
    if (final_byte >= 'A' && final_byte <= 'E') push(extended_key::function(final_byte - 'A' + 1));
  } else if (final_byte == '~') {
    push(tilde_key(first_parameter(parameters)));
  } else {
    push(letter_key(final_byte));
  }
}

}  // namespace host
