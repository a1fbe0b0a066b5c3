/*
 * Checks that key scripts, single characters and frame-stamped key names become pairs of character
 * and scan code, that malformed ones throw UsageError, and that code page 437 text becomes UTF-8.
 */
#include "host/base/keys.h"

#include <gtest/gtest.h>

#include "host/base/cp437.h"
#include "host/base/options.h"

namespace {

TEST(KeyScript, EscapesAndScanCodes) {
  // After C++ unescaping the script reads 1y\e\r\\Y: ten characters, six keys, since each
  // backslash pair is one key.
  const auto keys = host::parse_key_script("1y\\e\\r\\\\Y");
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], (host::Key{'1', 0x02}));
  EXPECT_EQ(keys[1], (host::Key{'y', 0x15}));
  EXPECT_EQ(keys[2], (host::Key{0x1B, 0x01}));
  EXPECT_EQ(keys[3], (host::Key{0x0D, 0x1C}));
  EXPECT_EQ(keys[4], (host::Key{'\\', 0x2B}));
  // Same scan code as 'y' above: shift changes only the character.
  EXPECT_EQ(keys[5], (host::Key{'Y', 0x15}));
  EXPECT_THROW(host::parse_key_script("\\q"), host::UsageError);
  EXPECT_THROW(host::parse_key_script("5Y\\"), host::UsageError);
}

// Control codes are Ctrl with a key, as the BIOS gives them; NUL in particular is never taken
// for the first half of an extended key.
TEST(KeyForChar, ControlCodesAreCtrlWithTheirKeys) {
  EXPECT_EQ(host::key_for_char('\0'), (host::Key{0x00, 0x03}));
  EXPECT_EQ(host::key_for_char('\x01'), (host::Key{0x01, 0x1E}));
  EXPECT_EQ(host::key_for_char('\x1A'), (host::Key{0x1A, 0x2C}));
  // Tab and Enter share codes 9 and 13 with Ctrl-I and Ctrl-M; the scan codes expected are those
  // of their own keys.
  EXPECT_EQ(host::key_for_char('\t'), (host::Key{0x09, 0x0F}));
  EXPECT_EQ(host::key_for_char('\r'), (host::Key{0x0D, 0x1C}));
}

TEST(KeyAt, FrameAndName) {
  EXPECT_EQ(host::parse_key_at("120:esc").frame, 120u);
  EXPECT_EQ(host::parse_key_at("7:space").key, (host::Key{' ', 0x39}));
  EXPECT_EQ(host::parse_key_at("7:x").key, (host::Key{'x', 0x2D}));
  // The last frame number exceeds 64 bits, so it must be refused rather than wrap.
  for (const char* bad : {"x:esc", "12:escape", ":a", "-1:a", "5junk:a", "99999999999999999999:a"})
    EXPECT_THROW(host::parse_key_at(bad), host::UsageError) << bad;
}

TEST(Cp437, BoxCharactersBecomeUtf8) {
  EXPECT_EQ(host::cp437_to_utf8("\xC9\xCD\xBB\xBA\xC8\xBC"), "╔═╗║╚╝");
  // The newline stays a line break instead of becoming the glyph code page 437 has at 0x0A.
  EXPECT_EQ(host::cp437_to_utf8("A\n\x8F\x8E\x99"), "A\nÅÄÖ");
}

}  // namespace
