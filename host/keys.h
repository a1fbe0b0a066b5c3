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

// The key a PC keyboard gives for a character (US layout), with its scan code.
Key key_for_char(char c);
// --keys TEXT: one key per character; \e is Esc, \r Enter, \\ a backslash.
std::vector<Key> parse_key_script(const std::string& text);
// One KEY of --key-at: a single character, "esc", "space" or "enter".
std::optional<Key> parse_key_name(const std::string& name);

struct ScheduledKey {
  uint64_t frame;
  Key key;
};
// FRAME:KEY
std::optional<ScheduledKey> parse_key_at(const std::string& arg);
// Every --key-at argument; throws std::invalid_argument naming the first that is not FRAME:KEY.
std::vector<ScheduledKey> parse_keys_at(const std::vector<std::string>& args);

}  // namespace host
