/*
 * Checks the frame's free helper functions, mostly by running tables of inputs against expected
 * results. The ini tests point the system folder at a temporary directory, and the sound tests
 * install a null audio device and register small wave resources. These settings are process-wide,
 * so the fixture restores the folder in TearDown and the sound tests clear their resources and
 * device at the end.
 */
#include "process_scopes.h"
#include "frame/core/app/frame_helpers.h"

#include <gtest/gtest.h>

#include "platform/messages/clock.h"

#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_resources.h"
#include "temp_dir.h"

namespace {

TEST(FrameHelpers, TrimSpacesRemovesOnlyBlanksAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},         {"   ", ""},         {"abc", "abc"},     {"  abc", "abc"},
      {"abc  ", "abc"}, {"  a b  ", "a b"}, {"\tab\t", "\tab\t"}, {" 宋体 ", "宋体"},
  };
  for (const Case& c : cases) {
    // Both overloads run on each case: the char one is judged by the pointer it returns, the
    // std::string one by the string it changes in place.
    char buf[32];
    std::strcpy(buf, c.in);
    EXPECT_STREQ(TrimSpaces(buf), c.out) << "'" << c.in << "'";
    std::string s = c.in;
    TrimSpaces(s);
    EXPECT_EQ(s, c.out) << "'" << c.in << "'";
  }
  EXPECT_EQ(TrimSpaces(static_cast<char*>(nullptr)), nullptr);
}

TEST(FrameHelpers, SplitByBar) {
  // Splitting stops after n fields: with n = 2, "A|B|C" yields A and B and leaves rest at "C". A
  // bar right after the last allowed field leaves rest at an empty string, while text that runs
  // out leaves it null, so callers can tell the two apart.
  struct Case {
    const char* in;
    int n;
    std::vector<std::string> fields;
    const char* rest;  // null: none
  } cases[] = {
      {"", 5, {""}, nullptr},
      {"A", 5, {"A"}, nullptr},
      {"A||B", 5, {"A", "", "B"}, nullptr},
      {"A|B|C", 2, {"A", "B"}, "C"},
      {"A|B|C", 3, {"A", "B", "C"}, nullptr},
      {"A|B|", 2, {"A", "B"}, ""},
      {"A|B|", 5, {"A", "B", ""}, nullptr},
      {"|", 1, {""}, ""},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    char* fields[8] = {};
    // Starts as a non-null junk address, so a null afterwards proves that SplitByBar wrote it.
    char* rest = reinterpret_cast<char*>(1);
    int count = SplitByBar(buf, fields, c.n, &rest);
    ASSERT_EQ(count, static_cast<int>(c.fields.size())) << c.in << " n=" << c.n;
    for (int i = 0; i < count; ++i) EXPECT_EQ(fields[i], c.fields[i]) << c.in;
    if (c.rest) {
      ASSERT_NE(rest, nullptr) << c.in;
      EXPECT_STREQ(rest, c.rest) << c.in;
    } else {
      EXPECT_EQ(rest, nullptr) << c.in;
    }
  }
  char* fields[2];
  char* rest = nullptr;
  EXPECT_EQ(SplitByBar(nullptr, fields, 2, &rest), 0);
  char none[] = "A|B";
  EXPECT_EQ(SplitByBar(none, fields, 0, &rest), 0) << "no room for any field";
}

TEST(FrameHelpers, WealthTitlesAroundTheirThresholds) {
  // From 100 on, each threshold is twice the one before, up to 26214400 = 100 * 2^18, and belongs
  // to the title it opens: 199 still has the old title, 200 the new one. The smallest int is
  // written as a subtraction because 2147483648 does not fit an int.
  struct Case {
    int amount;
    const char* title;
  } cases[] = {
      {-2147483647 - 1, "负债"}, {-1, "负债"},          {0, "待业"},
      {99, "待业"},              {100, "临时工"},       {199, "临时工"},
      {200, "合同工"},           {399, "合同工"},       {400, "正式工"},
      {800, "副主管"},           {1600, "主管"},        {3200, "副经理"},
      {6400, "经理"},            {12800, "副总经理"},   {25600, "总经理"},
      {51200, "副总裁"},         {102400, "总裁"},      {204800, "董事"},
      {409600, "副董事长"},      {819199, "副董事长"},  {819200, "董事长"},
      {1638400, "富豪"},         {3276800, "大富豪"},   {6553600, "超级富豪"},
      {13107200, "超级大富豪"},  {26214399, "超级大富豪"}, {26214400, "世界首富"},
      {2147483647, "世界首富"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWealthTitle(c.amount), c.title) << c.amount;
}

TEST(FrameHelpers, ParseRgbText) {
  // Red lands in the low byte and blue in the third, so "10 20 30" gives 0x1E140A. A missing
  // number repeats the one before it: "10 20" takes 20 for blue too. Each number keeps only its
  // low byte, so 256 becomes 0 and -1 becomes 255. Null or empty text returns the default passed
  // in.
  struct Case {
    const char* text;
    uint32_t colour;
  } cases[] = {
      {nullptr, 0xABCDEF},     {"", 0xABCDEF},         {"10 20 30", 0x1E140A},
      {"10   20   30  ", 0x1E140A}, {"255", 0xFFFFFF},   {"10 20", 0x14140A},
      {"256 257 -1", 0xFF0100}, {"x y z", 0},           {"0 0 255", 0xFF0000},
      {"99999999999 1 1", 0x0101FF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseRgbText(c.text, 0xABCDEF), c.colour) << (c.text ? c.text : "(null)");
}

TEST(FrameHelpers, IntToString) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-42), "-42");
  EXPECT_EQ(IntToString(2147483647), "2147483647");
}

TEST(FrameHelpers, CopyStringBoundedKeepsDoubleByteCharactersWhole) {
  const std::string han = "汉";  // two GBK bytes
  // Holds only when literals are compiled as GBK; in UTF-8 the character takes three bytes and the
  // expected fields that contain it would be wrong.
  ASSERT_EQ(han.size(), 2u);
  // At size 10 a longer text is cut once 7 bytes are copied: twelve letters keep 7, then two dots
  // and the NUL. A double-byte character starting at byte 6 is still copied whole, which makes 8
  // bytes and leaves room for one dot.
  struct Case {
    std::string source;
    int size;
    std::string field;  // the bytes written, NUL included where one is written
  } cases[] = {
      {"abc", 10, std::string("abc\0", 4)},
      {"abcdefghij", 10, "abcdefghij"},  // exactly the size: no NUL
      {"abcdefghijkl", 10, std::string("abcdefg..\0", 10)},
      {han + han + han + han + han + han, 10, han + han + han + han + std::string(".\0", 2)},
      // A double-byte character would reach past size - 4: two dots.
      {"a" + han + han + han + han + han, 10, "a" + han + han + han + std::string("..\0", 3)},
      {"abcdef" + han + "xyz", 10, "abcdef" + han + std::string(".\0", 2)},
      {"abcdefg" + han + "xyzw", 12, "abcdefg" + han + std::string("..\0", 3)},
      {"abcdefghijklm", 12, std::string("abcdefghi..\0", 12)},
      {han + han + han, 4, han + std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    char buf[32];
    // The fill exposes stray writes: bytes after the expected field must still read Z, which also
    // shows that no NUL follows a text of exactly the given size.
    std::memset(buf, 'Z', sizeof(buf));
    CopyStringBounded(c.source.c_str(), buf, c.size);
    EXPECT_EQ(std::string(buf, c.field.size()), c.field) << c.source << " size " << c.size;
    for (size_t i = c.field.size(); i < sizeof(buf); ++i)
      ASSERT_EQ(buf[i], 'Z') << "wrote past the field at " << i << " for " << c.source;
  }
}

// TearDown runs before the members are destroyed, so the system folder is switched back while dir_
// still exists. The tests count on starting without an ini file.
class SharedIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = plat::SystemFolder();
    plat::SetSystemFolder(dir_.path());
  }
  void TearDown() override { plat::SetSystemFolder(saved_); }
  TempDir dir_;
  std::string saved_;
};

TEST_F(SharedIniTest, HallPathsComeFromTheSharedIni) {
  EXPECT_EQ(SharedIniPath(), dir_.File("hkmr.ini"));
  EXPECT_EQ(GetHallExePath(), "");
  EXPECT_EQ(GetHallPath(), "");
  ASSERT_TRUE(plat::WritePrivateProfileString("SYSTEM", "ExePath", "C:\\qp\\hall\\QPHall.exe",
                                              SharedIniPath()));
  EXPECT_EQ(GetHallExePath(), "C:\\qp\\hall\\QPHall.exe");
  // The path keeps its last separator, backslash or slash, so a file name can be appended
  // directly.
  EXPECT_EQ(GetHallPath(), "C:\\qp\\hall\\");
  EXPECT_EQ(GetAdvertDomainFile(), "C:\\qp\\hall\\Share\\advert\\domain.dat");
  ASSERT_TRUE(plat::WritePrivateProfileString("SYSTEM", "ExePath", "/opt/qp/hall", SharedIniPath()));
  EXPECT_EQ(GetHallPath(), "/opt/qp/");
}

TEST_F(SharedIniTest, MachineIdFromTheAdapters) {
  // Eight address bytes give sixteen lowercase hex digits; fifteen zeros follow, making 31
  // characters and leaving the last byte of id for the NUL.
  uint8_t addresses[128] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0xff, 0x10};
  char id[32];
  std::memset(id, 'Z', sizeof(id));
  MachineUniqueIdFromAdapters(1, addresses, id);
  EXPECT_STREQ(id, "001a2b3c4d5eff10" "000000000000000");
  EXPECT_EQ(std::strlen(id), 31u);
  EXPECT_FALSE(plat::FileExists(SharedIniPath())) << "nothing written when the adapters give it";
}

TEST_F(SharedIniTest, MachineIdFromTheIniThenMadeAndKept) {
  uint8_t addresses[128] = {};
  char id[32];
  // With 0 or -1 as the first argument the addresses are passed over and the stored value is used,
  // without its surrounding spaces.
  ASSERT_TRUE(plat::WritePrivateProfileString("SYSTEM", "UniqueID", "  kept-id  ", SharedIniPath()));
  MachineUniqueIdFromAdapters(0, addresses, id);
  EXPECT_STREQ(id, "kept-id");
  MachineUniqueIdFromAdapters(-1, addresses, id);
  EXPECT_STREQ(id, "kept-id");

  // A null value deletes the key, as in the Windows call of this name, so the next call has to
  // make an identifier and write it back.
  ASSERT_TRUE(plat::WritePrivateProfileString("SYSTEM", "UniqueID", nullptr, SharedIniPath()));
  MachineUniqueIdFromAdapters(0, addresses, id);
  EXPECT_EQ(std::strlen(id), 30u);
  EXPECT_EQ(plat::GetProfileText("SYSTEM", "UniqueID", "", SharedIniPath()), id);
  char again[32];
  MachineUniqueIdFromAdapters(0, addresses, again);
  EXPECT_STREQ(again, id) << "the made identifier is kept";

  char real[32];
  GetMachineUniqueId(real);
  // The result can depend on the adapters of the machine running the test, so only its limits are
  // checked.
  EXPECT_GT(std::strlen(real), 0u);
  EXPECT_LE(std::strlen(real), 31u);
}

TEST(FrameHelpers, PlaySoundResourcePlaysOneSoundAtATime) {
  plat::NullAudioDevice device(500);
  plat::SetAudioDevice(&device);
  static const char kWave[] = "RIFF\x24\0\0\0WAVEfmt ";
  // The wave bytes contain NULs, so the length comes from sizeof, less the literal's own
  // terminator; strlen would stop at 5.
  std::string_view wave(kWave, sizeof(kWave) - 1);
  plat::SetProgramResource("sound", kFirstSoundResource, wave);
  plat::SetProgramResource("sound", kFirstSoundResource + 1, wave);

  EXPECT_EQ(PlaySoundResource(kLastSoundResource, 0), 0) << "no such resource";
  EXPECT_EQ(device.LiveStreams(), 0u);
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource, 0), 1);
  // Playing the sound initialises the device; the test does not do it itself.
  EXPECT_TRUE(device.IsInitialized());
  EXPECT_EQ(device.LiveStreams(), 1u);
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource + 1, 0), 1);
  EXPECT_EQ(device.LiveStreams(), 1u) << "the new sound replaces the last";

  plat::SetProgramResource("sound", kFirstSoundResource, {});
  plat::SetProgramResource("sound", kFirstSoundResource + 1, {});
  device.Free();
  // The device is a local, so the global pointer is cleared before it goes out of scope.
  plat::SetAudioDevice(nullptr);
}

TEST(FrameHelpers, PlaySoundResourceLoopsAndKeepsAPlayingSoundOnRequest) {
  // Sounds on the null device last 500 ms by this clock, so the test moves time on by hand instead
  // of waiting.
  plat::ManualClock clock;
  std::optional<qp_test::ClockScope> clock_scope_;
  clock_scope_.emplace(&clock);
  plat::NullAudioDevice device(500);
  plat::SetAudioDevice(&device);
  static const char kWave[] = "RIFF\x24\0\0\0WAVEfmt ";
  std::string_view wave(kWave, sizeof(kWave) - 1);
  plat::SetProgramResource("sound", kFirstSoundResource, wave);

  ASSERT_EQ(PlaySoundResource(kFirstSoundResource, kSoundAsync | kSoundLoop), 1);
  // Four times the sound's length: a single play would be over by now, so the refusal below shows
  // that the loop flag took effect.
  clock.Advance(2000);
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource, kSoundAsync | kSoundNoStop), 0) << "the loop still plays";
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource, kSoundAsync), 1) << "without the flag it is replaced";
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource, kSoundAsync | kSoundNoStop), 0) << "500 ms not yet over";
  clock.Advance(500);
  EXPECT_EQ(PlaySoundResource(kFirstSoundResource, kSoundAsync | kSoundNoStop), 1) << "the last one ended";
  EXPECT_EQ(device.LiveStreams(), 1u);

  plat::SetProgramResource("sound", kFirstSoundResource, {});
  device.Free();
  plat::SetAudioDevice(nullptr);
  clock_scope_.reset();
}

}  // namespace
