/*
 * Translates command-line text into pairs of character code and scan code. Scripts, key names and
 * scheduled keys all end in key_for_char, which takes control characters from its own cases and
 * looks the rest up through scan_for. The parsers for a single argument report bad input as an
 * empty optional, while those for whole options throw std::invalid_argument with a message for the
 * user.
 */
#include "host/keys.h"

#include <cctype>
#include <stdexcept>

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
// The two strings are matched by position, so an addition to one needs its partner at the same
// index in the other.
constexpr char shifted_from[] = "!@#$%^&*()_+{}:\"~|<>?";
constexpr char shifted_to[] = "1234567890-=[];'`\\,./";

// Shift is undone first, because the table lists unshifted characters: 'A' becomes 'a' and gives
// 0x1E, '!' becomes '1' and gives 0x02. A character outside the table gives 0.
uint8_t scan_for(char c) {
  c = char(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; shifted_from[i]; ++i)
    if (shifted_from[i] == c) c = shifted_to[i];
  for (const ScanOf& s : scan_codes)
    if (s.c == c) return s.scan;
  return 0;
}

}  // namespace

Key key_for_char(char c) {
  switch (c) {
    case 0x1B:
      return {0x1B, 0x01};
    case '\r':
      return {0x0D, 0x1C};
    case '\t':
      return {0x09, 0x0F};
    case '\b':
      return {0x08, 0x0E};
    default:
      // The character code keeps its case although the scan code ignores it, so 'A' gives 0x41
      // with 0x1E.
      return {uint8_t(c), scan_for(c)};
  }
}

std::vector<Key> parse_key_script(const std::string& text) {
  std::vector<Key> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A backslash that ends the text has nothing to escape and is typed as itself.
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next == 'e')
        c = 0x1B;
      else if (next == 'r')
        c = '\r';
      else if (next == '\\')
        c = '\\';
      else
        throw std::invalid_argument(std::string("unknown escape \\") + next + " in --keys");
    }
    keys.push_back(key_for_char(c));
  }
  return keys;
}

std::optional<Key> parse_key_name(const std::string& name) {
  if (name == "esc") return key_for_char(0x1B);
  if (name == "space") return key_for_char(' ');
  if (name == "enter") return key_for_char('\r');
  if (name.size() == 1) return key_for_char(name[0]);
  return std::nullopt;
}

std::optional<ScheduledKey> parse_key_at(const std::string& arg) {
  const size_t colon = arg.find(':');
  // Splitting at the first colon lets the key itself be a colon: "120::" means ':' at frame 120.
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  uint64_t frame = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(arg[i]))) return std::nullopt;
    frame = frame * 10 + uint64_t(arg[i] - '0');
  }
  const auto key = parse_key_name(arg.substr(colon + 1));
  if (!key) return std::nullopt;
  return ScheduledKey{frame, *key};
}

std::vector<ScheduledKey> parse_keys_at(const std::vector<std::string>& args) {
  // Keys stay in the order of the arguments; they are not sorted by frame.
  std::vector<ScheduledKey> keys;
  for (const std::string& arg : args) {
    const auto k = parse_key_at(arg);
    if (!k) throw std::invalid_argument("--key-at wants FRAME:KEY, got '" + arg + "'");
    keys.push_back(*k);
  }
  return keys;
}

}  // namespace host
