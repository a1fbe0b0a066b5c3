/*
 * Maps a key name and two modifier flags to a key by trying, in order, named keys with a
 * character, named keys without one, Tab, function keys and last a single printable ASCII
 * character. The first match wins, and a name that matches nothing gives no key.
 */
#include "host/web/page_keys.h"

namespace host {

namespace {

// Keys with a character the key's name does not spell.
struct CharacterKey {
  std::string_view name;
  char c;
};
constexpr CharacterKey character_keys[] = {{"Escape", esc}, {"Enter", '\r'}, {"Backspace", '\b'}};

// Keys without a character: the BIOS gives 0 and the scan code.
struct NamedKey {
  std::string_view name;
  Key key;
};
constexpr NamedKey extended_keys[] = {
    {"ArrowUp", extended_key::up},     {"ArrowDown", extended_key::down},
    {"ArrowLeft", extended_key::left}, {"ArrowRight", extended_key::right},
    {"Home", extended_key::home},      {"End", extended_key::end},
    {"PageUp", extended_key::page_up}, {"PageDown", extended_key::page_down},
    {"Insert", extended_key::insert},  {"Delete", extended_key::del},
};

// "F1" to "F10"; 0 for anything else.
int function_key_number(std::string_view key) {
  // The size test leaves a typed "F" to the character case and holds n to two digits.
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

std::optional<Key> key_for_page(std::string_view key, bool shift, bool alt) {
  for (const CharacterKey& k : character_keys)
    if (key == k.name) return key_for_char(k.c);
  for (const NamedKey& k : extended_keys)
    if (key == k.name) return k.key;
  if (key == "Tab") return shift ? extended_key::shift_tab : key_for_char('\t');
  if (const int n = function_key_number(key)) return extended_key::function(n);
  // Other key names, and characters outside ASCII, which take several bytes in UTF-8, stop here.
  if (key.size() != 1 || key[0] < ' ' || key[0] > '~') return std::nullopt;
  return alt ? alt_key_for_char(key[0]) : key_for_char(key[0]);
}

}  // namespace host
