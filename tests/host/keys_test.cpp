#include "host/keys.h"

#include <gtest/gtest.h>

#include "host/cp437.h"

namespace {

TEST(KeyScript, EscapesAndScanCodes) {
  const auto keys = host::parse_key_script("1y\\e\\r\\\\Y");
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], (host::Key{'1', 0x02}));
  EXPECT_EQ(keys[1], (host::Key{'y', 0x15}));
  EXPECT_EQ(keys[2], (host::Key{0x1B, 0x01}));
  EXPECT_EQ(keys[3], (host::Key{0x0D, 0x1C}));
  EXPECT_EQ(keys[4], (host::Key{'\\', 0x2B}));
  EXPECT_EQ(keys[5], (host::Key{'Y', 0x15}));
  EXPECT_THROW(host::parse_key_script("\\q"), std::invalid_argument);
}

TEST(KeyAt, FrameAndName) {
  EXPECT_EQ(host::parse_key_at("120:esc")->frame, 120u);
  EXPECT_EQ(host::parse_key_at("7:space")->key, (host::Key{' ', 0x39}));
  EXPECT_EQ(host::parse_key_at("7:x")->key, (host::Key{'x', 0x2D}));
  EXPECT_FALSE(host::parse_key_at("x:esc"));
  EXPECT_FALSE(host::parse_key_at("12:escape"));
  EXPECT_FALSE(host::parse_key_at(":a"));
}

TEST(Cp437, BoxCharactersBecomeUtf8) {
  EXPECT_EQ(host::cp437_to_utf8("\xC9\xCD\xBB\xBA\xC8\xBC"), "╔═╗║╚╝");
  EXPECT_EQ(host::cp437_to_utf8("A\n\x8F\x8E\x99"), "A\nÅÄÖ");
}

}  // namespace
