#pragma once
// Keys as the front-end types them into the BIOS keyboard buffer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Key {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// The character of the Esc key.
inline constexpr char esc = 0x1B;

// The key a PC keyboard gives for a character (US layout), with its scan code; a control code
// is Ctrl with its key (01h Ctrl+A on A's key; 00h Ctrl+2, as the BIOS gives it).
Key key_for_char(char c);
// Alt with the key of character `c` (either case, shifted or not): the BIOS gives no character
// and the key's scan code (the digit row and - = have Alt codes of their own). Nothing for a
// character without a key of its own.
std::optional<Key> alt_key_for_char(char c);

// Keys without a character: the BIOS gives 0 and the scan code.
namespace extended_key {
inline constexpr Key f1{0, 0x3B};  // F1-F10 are 3Bh-44h
inline constexpr Key f11{0, 0x85}, f12{0, 0x86};
inline constexpr Key home{0, 0x47}, up{0, 0x48}, page_up{0, 0x49}, left{0, 0x4B}, right{0, 0x4D};
inline constexpr Key end{0, 0x4F}, down{0, 0x50}, page_down{0, 0x51}, insert{0, 0x52};
inline constexpr Key del{0, 0x53}, shift_tab{0, 0x0F};
// F1 to F10 by number.
inline constexpr Key function(int n) {
  return n <= 10 ? Key{0, uint8_t(f1.scan + n - 1)} : n == 11 ? f11 : f12;
}
}  // namespace extended_key
// --keys TEXT: one key per character; \e is Esc, \r Enter, \\ a backslash. Throws UsageError
// for any other escape, a lone backslash at the end included.
std::vector<Key> parse_key_script(const std::string& text);
// One KEY of --key-at: a single character, "esc", "space" or "enter".
std::optional<Key> parse_key_name(const std::string& name);

struct ScheduledKey {
  uint64_t frame;
  Key key;
};
// FRAME:KEY; throws UsageError when it is not one.
ScheduledKey parse_key_at(const std::string& arg);

}  // namespace host
