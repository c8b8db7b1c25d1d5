/*
 * Checks the buffer that holds key codes until they are read, and the byte strings made from those
 * codes. KeyRing gives keys back oldest first, drops the oldest when full and answers 0 when
 * empty. KeyString gives one byte for codes 1 to 255 and two, 0xFF and a letter, above that.
 */
#include "base/key_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

std::string bytes(const KeyString& s) { return std::string(s.view()); }

TEST(KeyRing, KeepsTheFifteenNewest) {
  KeyRing ring;
  EXPECT_EQ(ring.get(), 0);
  for (KeyCode code = 1; code <= 16; ++code) ring.put(code);
  // The first key was lost; the first read gives the second key pressed.
  for (KeyCode code = 2; code <= 16; ++code) EXPECT_EQ(ring.get(), code);
  EXPECT_EQ(ring.get(), 0);
  EXPECT_TRUE(ring.empty());

  // Wrapping round the slots keeps arrival order.
  for (int round = 0; round < 5; ++round) {
    for (KeyCode code = 100; code < 107; ++code) ring.put(code);
    for (KeyCode code = 100; code < 107; ++code) EXPECT_EQ(ring.get(), code);
  }
}

TEST(KeyString, OneByteForCharactersTwoForNamedKeys) {
  EXPECT_TRUE(KeyString::of(0).empty());
  EXPECT_EQ(bytes(KeyString::of(kKeyEscape)), std::string(1, '\x1B'));
  EXPECT_EQ(bytes(KeyString::of(kKeyTab)), std::string(1, '\t'));
  EXPECT_EQ(bytes(KeyString::of('a')), "a");
  // 0xFF also starts the two-byte strings, so code 255 is told apart by its length alone.
  EXPECT_EQ(bytes(KeyString::of(255)), std::string(1, '\xFF'));
  const struct {
    KeyCode code;
    char letter;
  } named[] = {{kKeyUp, 'H'},     {kKeyDown, 'P'},     {kKeyLeft, 'K'},     {kKeyRight, 'M'},
               {kKeyInsert, 'R'}, {kKeyDelete, 'S'},   {kKeyHome, 'G'},     {kKeyEnd, 'O'},
               {kKeyPageUp, 'I'}, {kKeyPageDown, 'Q'}, {kKeyF1, ';'},       {kKeyF1 + 9, 'D'},
               {256, 'X'},        {300, 'D'},          {65535, 'D'}};
  for (const auto& n : named) {
    EXPECT_EQ(bytes(KeyString::of(n.code)), std::string("\xFF") + n.letter) << n.code;
  }
  EXPECT_TRUE(KeyString::of(kKeyEscape).is(27));
  EXPECT_FALSE(KeyString::of(kKeyUp).is(255));  // two bytes never match
  EXPECT_FALSE(KeyString().is(27));
}

}  // namespace
}  // namespace vesk
