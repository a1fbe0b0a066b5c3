// What a terminal's bytes become as PC keys: sequences decoded whole, a lone Esc told by the
// quiet after it.
#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Key;
namespace ek = host::extended_key;

const Key esc{0x1B, 0x01};

// Feeds `bytes` at time 0 and takes the keys once the terminal has been quiet long enough.
std::vector<Key> decode(const std::string& bytes) {
  host::TerminalKeyDecoder d;
  for (const char c : bytes) d.feed(uint8_t(c), 0);
  return d.take(host::TerminalKeyDecoder::lone_esc_quiet_ms);
}

TEST(TerminalKeys, SequencesAndAltKeys) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"plain keys", "5Y", {{'5', 0x06}, {'Y', 0x15}}},
      {"Backspace as DEL", "\x7f", {{0x08, 0x0E}}},
      {"lone Esc", "\x1b", {esc}},
      {"two Escs", "\x1b\x1b", {esc, esc}},
      {"cursor keys", "\x1b[A\x1b[D", {ek::up, ek::left}},
      {"Shift+Up: modifiers dropped", "\x1b[1;2A", {ek::up}},
      {"cursor keys in application mode", "\x1bOB", {ek::down}},
      {"F1 as SS3", "\x1bOP", {ek::function(1)}},
      {"Shift+F1 with parameters", "\x1b[1;2P", {ek::function(1)}},
      {"F5 and F12 by number", "\x1b[15~\x1b[24~", {ek::function(5), ek::f12}},
      {"Delete and Page Down", "\x1b[3~\x1b[6;5~", {ek::del, ek::page_down}},
      {"the Linux console's F3", "\x1b[[C", {ek::function(3)}},
      {"Alt+5: no character, its own code",
       "\x1b"
       "5",
       {{0, 0x7C}}},
      {"Alt+n: the key's scan code", "\x1bn", {{0, 0x31}}},
      {"Alt+[ alone", "\x1b[", {{0, 0x1A}}},
      {"unknown sequences are dropped whole",
       "\x1b[200~\x1b[?1;2c\x1b[I"
       "1",
       {{'1', 0x02}}},
      {"a control byte ends a sequence and stands", "\x1b[1\r", {{0x0D, 0x1C}}},
      {"bytes outside ASCII are dropped",
       "\xc3\xa4"
       "a",
       {{'a', 0x1E}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(TerminalKeys, EscWaitsForTheQuietAfterIt) {
  host::TerminalKeyDecoder d;
  d.feed(0x1B, 1000);
  EXPECT_TRUE(d.take(1000).empty());
  EXPECT_TRUE(d.take(1050).empty()) << "the rest of a sequence may still be on its way";
  // A slow link: the sequence's other bytes 50 ms later still make one key.
  d.feed('[', 1050);
  d.feed('A', 1050);
  EXPECT_EQ(d.take(1050), std::vector<Key>{ek::up});
  d.feed(0x1B, 2000);
  EXPECT_TRUE(d.take(2000 + host::TerminalKeyDecoder::lone_esc_quiet_ms - 1).empty());
  EXPECT_EQ(d.take(2000 + host::TerminalKeyDecoder::lone_esc_quiet_ms), std::vector<Key>{esc});
}

}  // namespace
