// Cursor files built byte by byte, the handle front over the null backend,
// and capture, focus and window rectangles.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/clipboard.h"
#include "platform/input/cursor.h"
#include "platform/input/cursor_file.h"
#include "platform/files/files.h"
#include "platform/input/window_input.h"
#include "platform/text/wire_reader.h"
#include "temp_dir.h"

namespace plat {
namespace {

// A 2 x 2 bitmap of `bpp` bits: top-left pixel red, the others blue; the AND
// mask makes the bottom-right one transparent. 32-bit pixels carry alpha
// 0x80 unless `no_alpha`.
std::string Dib(uint16_t bpp, bool no_alpha = false) {
  // A 40-byte bitmap header. The height is 4 for a picture 2 high, because cursor files count the
  // colour rows and the mask rows together; the six zeros fill the remaining fields.
  WireWriter w;
  w.U32(40);
  w.I32(2);
  w.I32(4);  // colour and mask
  w.U16(1);
  w.U16(bpp);
  for (int i = 0; i < 6; ++i) w.U32(0);
  // Writes one row, padded to a multiple of four bytes: two 24-bit pixels take 6 bytes and need 2
  // more, and two 1-bit pixels take one byte and need 3 more.
  auto row = [&](uint32_t left, uint32_t right, int left_index, int right_index) {
    if (bpp == 32) {
      w.U32(no_alpha ? left & 0xFFFFFF : left);
      w.U32(no_alpha ? right & 0xFFFFFF : right);
    } else if (bpp == 24) {
      for (uint32_t px : {left, right}) {
        w.U8(px & 0xFF);
        w.U8((px >> 8) & 0xFF);
        w.U8((px >> 16) & 0xFF);
      }
      w.U16(0);
    } else {  // 1 bit
      // The leftmost pixel sits in the highest bit, so red then blue (1, 0) gives 0x80.
      w.U8(uint8_t(left_index << 7 | right_index << 6));
      w.U8(0);
      w.U16(0);
    }
  };
  if (bpp == 1) {
    w.U32(0x000000FF);  // index 0 blue (BGRx)
    w.U32(0x00FF0000);  // index 1 red
  }
  // Alpha 0x80 rather than 0xFF lets the tests tell alpha taken from the file from alpha filled in
  // by the parser.
  const uint32_t red = 0x80FF0000, blue = 0x800000FF;
  row(blue, blue, 0, 0);  // bottom row first
  row(red, blue, 1, 0);
  // Mask rows, bottom first: bottom-right transparent.
  w.U8(0x40);
  // Pads the mask row begun with 0x40, whose second-highest bit stands for the right-hand pixel.
  // The top row follows as a zero word, meaning nothing in it is transparent.
  w.U8(0);
  w.U16(0);
  w.U32(0);
  return w.Take();
}

// Wraps one bitmap in a cursor file: a 6-byte header and one 16-byte entry, so the bitmap starts
// at offset 22, which the malformed cases below rely on. Type 2 is a cursor and 1 an icon; other
// values make a bad file on purpose.
std::string Cur(const std::string& dib, uint16_t hx, uint16_t hy, uint16_t type = 2) {
  WireWriter w;
  w.U16(0);
  w.U16(type);
  w.U16(1);
  w.U8(2);
  w.U8(2);
  w.U8(0);
  w.U8(0);
  w.U16(hx);
  w.U16(hy);
  w.U32(uint32_t(dib.size()));
  w.U32(6 + 16);
  w.Bytes(dib.data(), dib.size());
  return w.Take();
}

// The size field holds the body's true length; the padding byte after an odd body is not counted,
// but the next chunk starts at an even offset because of it.
void Chunk(WireWriter& w, const char* id, const std::string& body) {
  w.Bytes(id, 4);
  w.U32(uint32_t(body.size()));
  w.Bytes(body.data(), body.size());
  if (body.size() % 2) w.U8(0);
}

// Nine 32-bit fields make up the 36 bytes that the first one states. A jiffy is 1/60 second, so a
// rate of 6 is 100 ms a step.
std::string AniHeader(uint32_t frames, uint32_t steps, bool with_seq) {
  WireWriter anih;
  anih.U32(36);
  anih.U32(frames);
  anih.U32(steps);
  for (int i = 0; i < 4; ++i) anih.U32(0);
  anih.U32(6);  // jiffies: 100 ms
  // Bit 0 says that the frames are stored as icon or cursor images, and bit 1 that a sequence
  // chunk is present.
  anih.U32(with_seq ? 3 : 1);
  return anih.Take();
}

// later_steps: a second header after the lists, claiming more steps than they hold.
std::string Ani(uint32_t frames, uint32_t steps, bool with_seq, uint32_t bad_index = 0, uint32_t later_steps = 0) {
  WireWriter list;
  list.Bytes("fram", 4);
  for (uint32_t i = 0; i < frames; ++i) Chunk(list, "icon", Cur(Dib(32), 1, 1));
  WireWriter body;
  body.Bytes("ACON", 4);
  Chunk(body, "anih", AniHeader(frames, steps, with_seq));
  if (with_seq) {
    WireWriter seq, rate;
    for (uint32_t i = 0; i < steps; ++i) {
      // Counts down through the frames: 3 steps over 2 frames give 2 % 2, 1 % 2 and 0 % 2, that is
      // 0, 1, 0. A non-zero bad_index takes the place of every entry; without it, frames must not
      // be 0.
      seq.U32(bad_index ? bad_index : (steps - 1 - i) % frames);
      // The first step gets 30 jiffies, 500 ms, to show that the rate chunk overrides the header's
      // 100 ms.
      rate.U32(i == 0 ? 30 : 6);
    }
    Chunk(body, "seq ", seq.Take());
    Chunk(body, "rate", rate.Take());
  }
  if (later_steps) Chunk(body, "anih", AniHeader(frames, later_steps, with_seq));
  Chunk(body, "LIST", list.Take());
  WireWriter riff;
  Chunk(riff, "RIFF", body.Take());
  return riff.Take();
}

TEST(CursorFile, StillCursorsOfEachDepth) {
  struct Case {
    uint16_t bpp;
    bool no_alpha;
    uint32_t top_left, top_right, bottom_right;
  } cases[] = {
      {32, false, 0x80FF0000, 0x800000FF, 0x800000FF},  // alpha kept, mask ignored
      {32, true, 0xFFFF0000, 0xFF0000FF, 0},           // no alpha: the mask decides
      {24, false, 0xFFFF0000, 0xFF0000FF, 0},
      {1, false, 0xFFFF0000, 0xFF0000FF, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    auto image = ParseCursorFile(Cur(Dib(c.bpp, c.no_alpha), 1, 5), &error);
    ASSERT_TRUE(image) << c.bpp << ": " << error;
    ASSERT_EQ(image->frames.size(), 1u);
    const CursorFrame& f = image->frames[0];
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.hotspot_x, 1);
    // The file asks for y = 5 in a picture 2 pixels high, so the parser brings it back to the last
    // row, 1.
    EXPECT_EQ(f.hotspot_y, 1) << "hot spot kept inside";
    EXPECT_EQ(f.pixels[0], c.top_left) << c.bpp;
    EXPECT_EQ(f.pixels[1], c.top_right) << c.bpp;
    EXPECT_EQ(f.pixels[3], c.bottom_right) << c.bpp;
    EXPECT_EQ(image->sequence, std::vector<uint32_t>{0});
  }
  auto icon = ParseCursorFile(Cur(Dib(32), 1, 1, 1));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->frames[0].hotspot_x, 0) << "icons have no hot spot";
}

TEST(CursorFile, AnimatedCursorWithSequenceAndRates) {
  auto image = ParseCursorFile(Ani(2, 3, true));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->frames.size(), 2u);
  EXPECT_EQ(image->sequence, (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(image->delays_ms, (std::vector<uint32_t>{500, 100, 100}));
  // With no sequence chunk the steps run through the frames in order, each at the header's rate.
  auto plain = ParseCursorFile(Ani(2, 2, false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->sequence, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(plain->delays_ms, (std::vector<uint32_t>{100, 100}));
}

TEST(CursorFile, MalformedFilesAreRefused) {
  std::string good = Cur(Dib(32), 0, 0);
  std::string huge = good;
  // Offset 6 + 8 is the size field of the first directory entry. Its low half becomes 0xFFFF, so
  // the entry claims at least 65535 bytes of a file of under a hundred.
  huge[6 + 8] = char(0xFF);  // entry size past the file
  huge[6 + 9] = char(0xFF);
  std::string wide = good;
  // Bytes 01 01 in the width field, low byte first, make 256 + 1 = 257.
  wide[22 + 4] = char(0x01);  // width 257
  wide[22 + 5] = char(0x01);
  std::string odd = good;
  // Three rows cannot be split evenly between the colours and the mask.
  odd[22 + 8] = 3;  // odd height
  std::string png = good;
  // The signature overwrites the start of the bitmap header, where the parser would otherwise read
  // the header size 40.
  png.replace(22, 8, std::string("\x89PNG\r\n\x1a\n", 8));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short directory", good.substr(0, 10)},
      {"truncated bitmap", good.substr(0, good.size() - 3)},
      {"entry past the end", huge},
      {"too wide", wide},
      {"odd height", odd},
      {"png entry", png},
      {"wrong type", Cur(Dib(32), 0, 0, 3)},
      {"truncated animation", Ani(2, 3, true).substr(0, 60)},
      {"sequence names a missing frame", Ani(2, 3, true, 7)},
      {"no frames", Ani(0, 1, false)},
      {"a second header outgrowing the lists", Ani(2, 3, true, 0, 9)},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a non-empty text can only come from the parse just made.
    std::string error;
    EXPECT_FALSE(ParseCursorFile(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

class CursorFront : public ::testing::Test {
 protected:
  // The backend and its state belong to the whole process, so the null backend is put in before
  // each test and again after it.
  void SetUp() override { SetCursorBackend(nullptr); }
  void TearDown() override {
    SetCursorBackend(nullptr);
    SetWindowInputBackend(nullptr);
  }
  TempDir dir_;
};

TEST_F(CursorFront, HandlesDisplayCountAndPosition) {
  HCURSOR arrow = LoadCursor(SystemCursor::kArrow);
  EXPECT_NE(arrow, 0u);
  EXPECT_EQ(LoadCursor(SystemCursor::kArrow), arrow) << "shared";
  EXPECT_NE(LoadCursor(SystemCursor::kWait), arrow);
  // SetCursor returns the cursor that was set before, here none.
  EXPECT_EQ(SetCursor(arrow), 0u);
  EXPECT_EQ(GetNullCursorBackend().applied(), arrow);
  // ShowCursor keeps a count that starts at 0, and the cursor is visible while it is not negative.
  // Two hides take it to -2, so two shows are needed to bring the cursor back, which also leaves
  // the count balanced.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_FALSE(GetNullCursorBackend().visible());
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_TRUE(GetNullCursorBackend().visible());

  // The hot spot x = 3 lies outside the 2-pixel picture, yet the file still loads.
  ASSERT_TRUE(WriteWholeFile(dir_.File("hand.cur"), Cur(Dib(1), 3, 0)));
  ASSERT_TRUE(WriteWholeFile(dir_.File("bad.cur"), "not a cursor"));
  EXPECT_NE(LoadCursorFromFile(dir_.File("hand.cur")), 0u);
  EXPECT_EQ(LoadCursorFromFile(dir_.File("bad.cur")), 0u);
  EXPECT_EQ(LoadCursorFromFile(dir_.File("missing.cur")), 0u);

  GetNullCursorBackend().SetCursorPosition({12, -4});
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, -4);
}

TEST_F(CursorFront, CaptureFocusAndWindowRects) {
  // As with SetCursor, the return value is the previous holder: first 0, then the window that
  // loses the capture.
  EXPECT_EQ(SetCapture(0x10002), 0u);
  EXPECT_EQ(SetCapture(0x10003), 0x10002u);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(SetFocus(0x10002), 0u);
  EXPECT_EQ(GetFocus(), 0x10002u);
  RECT r;
  EXPECT_FALSE(GetWindowRect(0x10009, &r));
  // A window has a rectangle only between this call and ForgetWindowScreenRect; outside that span
  // GetWindowRect fails.
  SetWindowScreenRect(0x10009, RECT{1, 2, 3, 4});
  ASSERT_TRUE(GetWindowRect(0x10009, &r));
  EXPECT_EQ(r.right, 3);
  ForgetWindowScreenRect(0x10009);
  EXPECT_FALSE(GetWindowRect(0x10009, &r));
  // Focus outlives the test, so it is cleared for those that follow.
  SetFocus(0);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

TEST(WindowInput, KeyStateInputMethodAndClipboard) {
  // Key state is shared by the process, so keys left down elsewhere must not count here.
  ClearKeyState();
  EXPECT_EQ(GetKeyState(0x11), 0);
  SetKeyDown(0x11, true);
  EXPECT_LT(GetKeyState(0x11), 0) << "high bit set";
  SetKeyDown(0x11, false);
  EXPECT_EQ(GetKeyState(0x11), 0);
  // A code beyond the key table reads as not pressed.
  EXPECT_EQ(GetKeyState(999), 0);
  SetInputMethodPosition(0x10005, POINT{30, 40});
  EXPECT_EQ(GetInputMethodPosition(0x10005).y, 40);

  ASSERT_TRUE(SetClipboardText("复制玩家名"));
  EXPECT_EQ(GetClipboardText(), std::optional<std::string>("复制玩家名"));
}

// The system's clipboard speaks UTF-8; the program's texts are GBK.
class SystemClipboard : public ClipboardBackend {
 public:
  bool SetText(const std::string& utf8) override {
    text = utf8;
    return true;
  }
  std::optional<std::string> GetText() override { return text; }
  // No value stands for a clipboard without text, which is different from an empty text.
  std::optional<std::string> text;
};

// char8_t is a type of its own in C++20, so a u8 literal needs this cast to become a std::string;
// the bytes stay the same.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(WindowInput, TheClipboardConvertsBetweenGbkAndUtf8) {
  SystemClipboard system;
  SetClipboardBackend(&system);
  // Runs even when an ASSERT leaves the test early. Declared after system, it is destroyed before
  // it, so the global pointer does not outlive the backend.
  struct Restore {
    ~Restore() { SetClipboardBackend(nullptr); }
  } restore;
  ASSERT_TRUE(SetClipboardText("复制玩家名"));  // GBK in the program
  EXPECT_EQ(system.text, std::optional<std::string>(Utf8(u8"复制玩家名")));
  // Set directly on the backend, as if another program had copied the text, so only the reading
  // side converts.
  system.text = Utf8(u8"粘贴：九鸦翎");
  EXPECT_EQ(GetClipboardText(), std::optional<std::string>("粘贴：九鸦翎"));
  system.text.reset();
  EXPECT_EQ(GetClipboardText(), std::nullopt);
}

}  // namespace
}  // namespace plat
