/*
 * Writes a generated settings file with channel keys, a greeting, a hall key and an allowlist key,
 * loads it, then checks that a bad hex digit or an absent file makes loading fail.
 */
#include "platform/files/secrets.h"

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

// Two digits make a byte, so digit '2' fills a key with 0x22.
std::string Hex(size_t bytes, char digit) { return std::string(bytes * 2, digit); }

std::string Good() {
  std::string s = "[channel]\n";
  for (int i = 0; i < 6; ++i) s += "Key" + std::to_string(i) + "=" + Hex(128, char('0' + i)) + "\n";
  s += "Greeting=0123456789abcdef0123\n[hall]\nKey=" + Hex(128, 'a') + "\n[allowlist]\nKey=" + Hex(16, 'F') + "\n";
  return s;
}

TEST(Secrets, LoadsAndChecks) {
  TempDir dir;
  std::string file = dir.File("secrets.ini");
  ASSERT_TRUE(plat::WriteWholeFile(file, Good()));
  std::string err;
  auto s = plat::LoadSecrets(file, &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->channel_keys[2][0], 0x22);
  EXPECT_EQ(s->greeting, "0123456789abcdef0123");
  EXPECT_EQ(s->hall_key[127], 0xAA);
  EXPECT_EQ(s->allowlist_key[0], 0xFF);

  std::string bad = Good();
  // 'g' is no hex digit; the length stays right, so only the character is wrong.
  bad.replace(bad.find("Key3=") + 5, 1, "g");
  ASSERT_TRUE(plat::WriteWholeFile(file, bad));
  EXPECT_FALSE(plat::LoadSecrets(file, &err));
  EXPECT_NE(err.find("Key3"), std::string::npos);
  EXPECT_EQ(err.find("333"), std::string::npos);  // the message never carries key material
  EXPECT_FALSE(plat::LoadSecrets(dir.File("none.ini")));
}

}  // namespace
