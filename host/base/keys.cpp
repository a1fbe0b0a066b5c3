#include "host/base/keys.h"

#include <cctype>

namespace host {

namespace {

// Scan codes of the US keyboard's main block, by unshifted character.
struct ScanOf {
  char c;
  uint8_t scan;
};
constexpr ScanOf scan_codes[] = {
    {'1', 0x02}, {'2', 0x03},  {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07}, {'7', 0x08},
    {'8', 0x09}, {'9', 0x0A},  {'0', 0x0B}, {'-', 0x0C}, {'=', 0x0D}, {'q', 0x10}, {'w', 0x11},
    {'e', 0x12}, {'r', 0x13},  {'t', 0x14}, {'y', 0x15}, {'u', 0x16}, {'i', 0x17}, {'o', 0x18},
    {'p', 0x19}, {'[', 0x1A},  {']', 0x1B}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
    {'g', 0x22}, {'h', 0x23},  {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28},
    {'`', 0x29}, {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32},  {',', 0x33}, {'.', 0x34}, {'/', 0x35}, {' ', 0x39},
};
constexpr char shifted_from[] = "!@#$%^&*()_+{}:\"~|<>?";
constexpr char shifted_to[] = "1234567890-=[];'`\\,./";

// The character on the key, as typed without shift.
char unshifted(char c) {
  c = char(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; shifted_from[i]; ++i)
    if (shifted_from[i] == c) return shifted_to[i];
  return c;
}

uint8_t scan_for(char c) {
  c = unshifted(c);
  for (const ScanOf& s : scan_codes)
    if (s.c == c) return s.scan;
  return 0;
}

// Alt with the digit row, - and = gives codes 78h-83h instead of the keys' scan codes.
constexpr char alt_row[] = "1234567890-=";
constexpr uint8_t alt_row_first = 0x78;

}  // namespace

Key key_for_char(char c) {
  switch (c) {
    case esc:
      return {uint8_t(esc), 0x01};
    case '\r':
      return {0x0D, 0x1C};
    case '\t':
      return {0x09, 0x0F};
    case '\b':
      return {0x08, 0x0E};
    case '\0':  // Ctrl+2 (Ctrl+@): no character, but not an extended key of scan 0 either
      return {0x00, 0x03};
    default:
      // Ctrl with a letter gives the letter's control code and the letter's key.
      if (c >= 0x01 && c <= 0x1A) return {uint8_t(c), scan_for(char('a' + c - 1))};
      return {uint8_t(c), scan_for(c)};
  }
}

std::optional<Key> alt_key_for_char(char c) {
  if (c == ' ') return key_for_char(' ');  // Alt+Space types a space
  const char key = unshifted(c);
  for (int i = 0; alt_row[i]; ++i)
    if (alt_row[i] == key) return Key{0, uint8_t(alt_row_first + i)};
  const uint8_t scan = scan_for(key);
  if (scan == 0) return std::nullopt;
  return Key{0, scan};
}

}  // namespace host
