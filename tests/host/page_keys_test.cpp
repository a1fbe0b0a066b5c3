// The page's key presses as the PC keys the window and the terminal give the show.
#include "host/web/page_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(PageKeys, CharactersNamedKeysAndAltAsThePcGivesThem) {
  struct Case {
    const char* key;
    bool shift, alt;
    std::optional<host::Key> expected;
  };
  const Case cases[] = {
      {"5", false, false, host::Key{'5', 0x06}},
      {"Y", true, false, host::Key{'Y', 0x15}},
      {"y", false, false, host::Key{'y', 0x15}},
      {" ", false, false, host::Key{' ', 0x39}},
      {"Escape", false, false, host::Key{0x1B, 0x01}},
      {"Enter", false, false, host::Key{0x0D, 0x1C}},
      {"Backspace", false, false, host::Key{0x08, 0x0E}},
      {"Tab", false, false, host::Key{0x09, 0x0F}},
      {"Tab", true, false, host::extended_key::shift_tab},
      {"ArrowUp", false, false, host::extended_key::up},
      {"PageDown", false, false, host::extended_key::page_down},
      {"Delete", false, false, host::extended_key::del},
      {"F1", false, false, host::Key{0, 0x3B}},
      {"F10", false, false, host::Key{0, 0x44}},
      {"n", false, true, host::Key{0, 0x31}},  // Alt+N
      {"1", false, true, host::Key{0, 0x78}},  // Alt+1: the digit row's own codes
      // The page's own keys, and keys the PC has not.
      {"F11", false, false, std::nullopt},
      {"F12", false, false, std::nullopt},
      {"Pause", false, false, std::nullopt},
      {"Shift", true, false, std::nullopt},
      {"F0", false, false, std::nullopt},
      {"ä", false, false, std::nullopt},
      {"Unidentified", false, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::key_for_page(c.key, c.shift, c.alt), c.expected) << c.key << " alt " << c.alt;
}

}  // namespace
