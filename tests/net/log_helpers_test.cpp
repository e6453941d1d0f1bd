/*
 * Tests the daily log file writer and a set of small system helpers. The log tests share a fixture
 * that redirects the program folder to a temporary directory and replaces the clock, so file names
 * and time stamps are exact. They write through QrxLog and read the files back. The helper tests
 * mostly run tables of inputs and expected results, with extra checks for null, empty and refused
 * input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "process_scopes.h"
#include "net/qrx_log.h"
#include "net/system_helpers.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

// The scopes are optionals so that they can open in SetUp and close in TearDown. They are declared
// after dir_ and clock_, which they depend on, and so would also be destroyed before them.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace(dir_.path());
    clock_scope_.emplace(&clock_);
    SetTime(2016, 4, 19, 23, 59, 59);
  }
  void TearDown() override {
    // The log is shut down first, while the test's clock and folder are still in place.
    QrxLogTerm();
    clock_scope_.reset();
    folder_.reset();
  }
  void SetTime(int y, int mo, int d, int h, int mi, int s) {
    plat::LocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    clock_.SetNow(t);
  }
  std::string Read(const std::string& name) {
    // The marker makes an absent file differ from an empty one in a failed comparison.
    return plat::ReadWholeFile(dir_.File(name)).value_or("<missing>");
  }
  TempDir dir_;
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  std::optional<qp_test::ProgramFolderScope> folder_;
};

TEST_F(LogTest, LineFormatAndDailyFiles) {
  QrxLogInit("Game", 0xA001D);
  QrxLog("hello %d %s", 5, "x");
  // The file is chosen by the date of each line, so one second past the first entry the next one
  // opens a new file without another init.
  SetTime(2016, 4, 20, 0, 0, 0);
  QrxLog("next day");
  EXPECT_EQ(Read("Game20160419.log"), "2016/04/19  23:59:59  hello 5 x\r\n");
  EXPECT_EQ(Read("Game20160420.log"), "2016/04/20  00:00:00  next day\r\n");
  EXPECT_EQ(QrxLogFilePath(), dir_.File("Game20160420.log"));
}

TEST_F(LogTest, DefaultsFlagsAndCutting) {
  // Logging works without QrxLogInit and then uses the default name.
  QrxLog("default name");
  EXPECT_EQ(Read("QRXLog20160419.log"), "2016/04/19  23:59:59  default name\r\n");

  // With only the file flag no line end is written, so two entries run together; with only the
  // line-end flag, further down, no file appears at all.
  QrxLogInit("NoEnd", kQrxLogToFile);
  QrxLog("a");
  QrxLog("b");
  EXPECT_EQ(Read("NoEnd20160419.log"), "2016/04/19  23:59:59  a2016/04/19  23:59:59  b");

  QrxLogInit("Quiet", kQrxLogLineEnd);
  QrxLog("nothing");
  EXPECT_FALSE(plat::FileExists(dir_.File("Quiet20160419.log")));

  QrxLogInit("Long", kQrxLogDefaultFlags);
  std::string big(5000, 'q');
  QrxLog("%s", big.c_str());
  std::string line = Read("Long20160419.log");
  // The time stamp with its two double spaces takes 22 characters, the text is cut to 3999, and
  // the line end adds 2, so the end survives the cut.
  EXPECT_EQ(line.size(), 22u + 3999u + 2u);
  EXPECT_EQ(line.substr(22, 3999), std::string(3999, 'q'));
}

TEST_F(LogTest, EightThreadsWriteWholeLines) {
  QrxLogInit("Threads", 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) QrxLog("thread %d line %03d %s", t, i, "payload-payload-payload");
    });
  for (auto& th : threads) th.join();
  std::string all = Read("Threads20160419.log");
  std::regex line_re(R"(2016/04/19  23:59:59  thread [0-7] line \d{3} payload-payload-payload)");
  size_t count = 0, pos = 0;
  while (pos < all.size()) {
    // The assertion must stop the test when no line end is found: npos + 2 wraps round to 1 and
    // the loop would carry on from there.
    size_t end = all.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(std::regex_match(all.substr(pos, end - pos), line_re)) << all.substr(pos, end - pos);
    pos = end + 2;
    ++count;
  }
  // 8 threads with 200 lines each. The count catches lost lines, while the full match above
  // catches mixed ones.
  EXPECT_EQ(count, 1600u);
}

TEST(SystemHelpers, Integers) {
  struct {
    int64_t n;
    // Zero and negative input give 0 rather than an error; otherwise the result rounds down, so
    // 1023 gives 9 and 1024 gives 10.
    int log2;
  } logs[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {1023, 9}, {1024, 10}};
  for (auto k : logs) EXPECT_EQ(FloorLog2(k.n), k.log2) << k.n;
  struct {
    int n;
    // Negative exponents give 1, and 32 gives 0 because the bit no longer fits in 32 bits.
    uint32_t pow;
  } pows[] = {{-3, 1}, {0, 1}, {1, 2}, {10, 1024}, {31, 0x80000000u}, {32, 0}};
  for (auto k : pows) EXPECT_EQ(PowerOfTwo(k.n), k.pow) << k.n;
}

// The number is a set of bits: 4 picks the name, 8 the extension with its dot, 3 the drive and
// folder, and 12 is name plus extension. Only the last dot starts the extension, and both kinds of
// slash separate folders.
TEST(SystemHelpers, PathsAndStrings) {
  struct {
    const char* path;
    int parts;
    const char* out;
  } cases[] = {
      {"C:\\Games\\wvbn\\wvbn.exe", 3, "C:\\Games\\wvbn\\"},
      {"C:\\Games\\wvbn\\wvbn.exe", 12, "wvbn.exe"},
      {"C:\\Games\\wvbn\\wvbn.exe", 4, "wvbn"},
      {"C:\\Games\\wvbn\\wvbn.exe", 8, ".exe"},
      {"/opt/wvbn/skins/a.b.qzr", 2, "/opt/wvbn/skins/"},
      {"/opt/wvbn/skins/a.b.qzr", 12, "a.b.qzr"},
      {"noext", 15, "noext"},
  };
  for (const auto& k : cases) {
    std::string out;
    SplitPathParts(k.path, k.parts, &out);
    EXPECT_EQ(out, k.out) << k.path << " " << k.parts;
  }

  char buf[8];
  // The filler shows which bytes were written: a count of 3 copies three characters and adds no
  // terminator, so the fourth stays "z". A source shorter than the count is terminated, and -1
  // copies the whole string.
  std::memset(buf, 'z', sizeof(buf));
  CopyString(buf, "abcdef", 3);
  EXPECT_EQ(std::string(buf, 4), "abcz");
  CopyString(buf, "ab", 5);
  EXPECT_STREQ(buf, "ab");
  CopyString(buf, "whole", -1);
  EXPECT_STREQ(buf, "whole");
  // Null on either side only has to return without touching anything.
  CopyString(nullptr, "x", -1);
  CopyString(buf, nullptr, -1);

  // The text is appended to, not replaced, so the leading ">" stays.
  std::string hex = ">";
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  BytesToHex(bytes, 3, &hex);
  EXPECT_EQ(hex, ">00ab7f");
  BytesToHex(bytes, 0, &hex);
  EXPECT_EQ(hex, ">00ab7f");

  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("f.txt"), "x"));
  // The second argument selects the kind: 0 accepts only a file, 1 only a folder.
  EXPECT_EQ(PathExists(dir.File("f.txt").c_str(), 0), 1);
  EXPECT_EQ(PathExists(dir.File("f.txt").c_str(), 1), 0);
  EXPECT_EQ(PathExists(dir.path().c_str(), 1), 1);
  EXPECT_EQ(PathExists(dir.path().c_str(), 0), 0);
  EXPECT_EQ(PathExists(dir.File("none").c_str(), 0), 0);

  std::string module;
  EXPECT_EQ(GetModuleDir(&module), 1);
  EXPECT_EQ(module, plat::ProgramFolder());
}

TEST(SystemHelpers, Identifiers) {
  // The buffer must hold 31 characters and start out empty; text already in it counts as an
  // existing id, which is kept and reported with 0.
  char id[31] = "";
  ASSERT_EQ(MakeUniqueId(id), 1);
  EXPECT_EQ(std::strlen(id), 30u);
  EXPECT_EQ(std::string(id).find_first_not_of("0123456789abcdef"), std::string::npos);
  char kept[31] = "already";
  EXPECT_EQ(MakeUniqueId(kept), 0);
  EXPECT_STREQ(kept, "already");

  uint8_t uuids[40];
  ASSERT_EQ(FillUuidBytes(uuids, sizeof(uuids)), 1);
  // The upper half of byte 6 holds the UUID version, 4 for random. 40 bytes hold two whole UUIDs
  // and half of a third, and both whole ones are checked.
  EXPECT_EQ(uuids[6] >> 4, 4);
  EXPECT_EQ(uuids[16 + 6] >> 4, 4);

  uint8_t macs[kEthernetBufferSize];
  int n = GetEthernetAddresses(macs);
  // Each address takes 6 bytes. Zero is allowed, since a machine may have no adapter to report.
  EXPECT_GE(n, 0);
  EXPECT_LE(n * 6, static_cast<int>(kEthernetBufferSize));

  uint32_t code = 0;
  ASSERT_EQ(GetOsVersionCode(&code), 1);
  EXPECT_GE(code, 16u);
}

TEST(SystemHelpers, Addresses) {
  QrxSockAddrIn a{};
  ASSERT_EQ(ResolveAddress("", 21264, &a), 1);
  EXPECT_EQ(a.family, 2);
  EXPECT_EQ(a.addr_be, 0u);
  // The port is stored in network order: 21264 is 0x5310, which reads back as 0x1053 on a
  // little-endian machine.
  EXPECT_EQ(a.port_be, (21264 >> 8) | ((21264 & 0xFF) << 8));
  ASSERT_EQ(ResolveAddress("127.0.0.1", 80, &a), 1);
  const auto* b = reinterpret_cast<const uint8_t*>(&a.addr_be);
  EXPECT_EQ(b[0], 127);
  EXPECT_EQ(b[3], 1);
  ASSERT_EQ(ResolveAddress("localhost", 80, &a), 1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&a.addr_be)[0], 127);
  // Cleared first, so that the code found afterwards must come from this call. Names under
  // .invalid are reserved and do not resolve.
  QrxSetSocketError(0);
  EXPECT_EQ(ResolveAddress("no-such-host.invalid", 80, &a), 0);
  EXPECT_EQ(QrxGetSocketError(), kQrxWsaEinval);
  std::string long_host(128, 'a');
  QrxSetSocketError(0);
  EXPECT_EQ(ResolveAddress(long_host.c_str(), 80, &a), 0);
  EXPECT_EQ(QrxGetSocketError(), kQrxWsaEinval);

  EXPECT_EQ(GetConnectedSeconds(-1), -1);
  EXPECT_EQ(GetConnectedSeconds(0), -1);
  EXPECT_EQ(IsSocketConnected(-1), 0);
  // Standard input is no connected socket.
  EXPECT_EQ(IsSocketConnected(1000), 0);
  EXPECT_GT(GetNow(), 1600000000);
}

}  // namespace
