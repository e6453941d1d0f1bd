// Pictures of the window as JPEG files (conversion by depth, sizes, the
// written file decoded back with libjpeg), the multipart upload against a
// loopback HTTP server, the share page's address, and the whole share
// sequence of the result box's button.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <csetjmp>
#include <optional>
#include <thread>

#include "engine/objects/picture.h"
#include "game/share/image_uploader.h"
#include "game/share/screen_capture.h"
#include "game/share/share_links.h"
#include "game/view/view_commands.h"
#include "loopback_http_server.h"
#include "platform/sockets/http_client.h"
#include "platform/files/ini_file.h"
#include "platform/system/process.h"
#include "platform/display/message_box.h"
#include "platform/files/user_folders.h"
#include "platform/text/text_codec.h"
#include "pump_until.h"
#include "tests/game/table_view_test_env.h"

namespace {

// Three bytes per pixel, packed without row padding. At() does no bounds check and returns
// 0xRRGGBB. In a picture 48 wide, At(4, 4) reads from byte (4 * 48 + 4) * 3 = 588.
struct DecodedJpeg {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top-down
  uint32_t At(int x, int y) const {
    const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// mgr has to stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts that
// pointer to the whole JpegTrap to reach jump.
struct JpegTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library.
// Jumping back into DecodeJpegFile turns a broken file into an ordinary test failure.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegTrap*>(info->err)->jump, 1); }

// Gives nullopt both for a file that cannot be read and for one that libjpeg rejects. The static
// state below makes it unfit for calls from two threads at once.
std::optional<DecodedJpeg> DecodeJpegFile(const std::string& path) {
  std::optional<std::string> bytes = plat::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  // Static storage keeps these three well defined after a longjmp. Automatic variables changed
  // between setjmp and longjmp would have indeterminate values there.
  static jpeg_decompress_struct info;
  static JpegTrap trap;
  static DecodedJpeg out;
  // The static result still holds the previous call's picture, so it starts empty each time.
  out = DecodedJpeg{};
  info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnJpegError;
  // Has to be armed before the first libjpeg call that can fail. The jump lands here with a
  // nonzero value, and the decoder's memory is released before giving up.
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  // The decoder reads straight from bytes without copying, so that string must outlive the whole
  // decode.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  jpeg_read_header(&info, TRUE);
  // Has to stand between reading the header, which sets a default colour space, and starting the
  // decompression. It guarantees the three components per pixel that the buffer size below relies
  // on.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  // jpeg_read_scanlines advances output_scanline itself, so each pass aims row at the next line of
  // the buffer. The first line delivered is the top of the picture.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + size_t(info.output_scanline) * size_t(out.width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

// JPEG keeps flat colours within a few steps.
bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
  // Compares blue, green and red separately, so a carry between channels cannot distort the
  // distance. A difference equal to the tolerance still passes: 0xC8 against 0xC0 is 8 and counts
  // as near. Bits above the low 24 are ignored.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// A packed RGB picture, bottom row first, of w x h in two halves: `top` over `bottom`.
std::vector<uint8_t> TwoHalves(int w, int h, uint32_t top, uint32_t bottom) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  for (int row = 0; row < h; ++row) {
    // With an odd height the middle row gets the top colour: for h = 3, h / 2 is 1, so row 0 is
    // bottom and rows 1 and 2 are top.
    const uint32_t c = row < h / 2 ? bottom : top;  // memory row 0 is the picture's bottom row
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rgb.data() + (size_t(row) * size_t(w) + size_t(x)) * 3;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  }
  return rgb;
}

class ShareFiles : public ::testing::Test {
 protected:
  // A presenter set by a test captures that test's local variables by reference, so it must not
  // stay installed for the next test.
  void TearDown() override { plat::SetMessageBoxPresenter(nullptr); }
  TempDir dir_;
};

TEST_F(ShareFiles, TheWrittenJpegIsUprightAndOfItsSize) {
  // The two halves differ strongly in red and blue, so an upside-down picture or swapped colour
  // channels would both fail the checks below.
  const std::vector<uint8_t> rgb = TwoHalves(48, 32, 0xD02020, 0x2040C0);
  const std::string path = dir_.File("a.jpg");
  ASSERT_EQ(SaveRgbAsJpeg(path, rgb.data(), 48, 32, 75), 1);
  std::optional<DecodedJpeg> jpeg = DecodeJpegFile(path);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 48);
  EXPECT_EQ(jpeg->height, 32);
  // The last row in memory is the picture's top row.
  EXPECT_TRUE(Near(jpeg->At(4, 4), 0xD02020)) << std::hex << jpeg->At(4, 4);
  // Both sample points lie well away from the colour edge at row 16, where JPEG compression could
  // blend the halves.
  EXPECT_TRUE(Near(jpeg->At(43, 27), 0x2040C0)) << std::hex << jpeg->At(43, 27);

  // A 1 x 1 picture is still a valid file.
  const uint8_t one[3] = {0, 200, 0};
  ASSERT_EQ(SaveRgbAsJpeg(dir_.File("one.jpg"), one, 1, 1, 75), 1);
  jpeg = DecodeJpegFile(dir_.File("one.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 1);
  EXPECT_TRUE(Near(jpeg->At(0, 0), 0x00C800));
}

TEST_F(ShareFiles, UnusableSizesAndPathsWriteNothing) {
  const uint8_t px[3] = {1, 2, 3};
  EXPECT_EQ(SaveRgbAsJpeg(dir_.File("n.jpg"), nullptr, 1, 1, 75), 0);
  EXPECT_EQ(SaveRgbAsJpeg(dir_.File("z.jpg"), px, 0, 1, 75), 0);
  // px holds a single pixel, so a width of 1048576 has to be refused before any pixel is read;
  // otherwise the call would run far past the array.
  EXPECT_EQ(SaveRgbAsJpeg(dir_.File("h.jpg"), px, 1u << 20, 1, 75), 0);
  // A width read back from a negative number.
  EXPECT_EQ(SaveRgbAsJpeg(dir_.File("m.jpg"), px, static_cast<unsigned>(-5), 1, 75), 0);
  EXPECT_FALSE(IsCaptureSizeUsable(-1, 10));
  // The limit applies to the two sides together as well: 16384 x 16384 is 268435456 pixels, more
  // than 800 million bytes at three bytes each.
  EXPECT_FALSE(IsCaptureSizeUsable(16384, 16384));
  EXPECT_TRUE(IsCaptureSizeUsable(1920, 1080));
  for (const char* name : {"n.jpg", "z.jpg", "h.jpg", "m.jpg"}) EXPECT_FALSE(plat::FileExists(dir_.File(name))) << name;

  // A folder that does not exist: the message box names the file, and no file is left.
  std::vector<std::string> shown;
  plat::SetMessageBoxPresenter([&](const plat::MessageBoxRequest& r, std::function<void(int)> answer) {
    shown.push_back(r.text);
    answer(plat::IDOK);
  });
  const std::string missing = dir_.File("nowhere/x.jpg");
  EXPECT_EQ(SaveRgbAsJpeg(missing, px, 1, 1, 75), 0);
  // Exactly one box: a failed open must be reported, and not repeated by a later step.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "JpegFile :\nCan't open " + missing + "\n");
  EXPECT_FALSE(plat::FileExists(missing));
}

// The initialisers give width, height, bytes per row, bits per pixel and then the raw bytes. Rows
// come out in the order they are stored; turning the picture upright is left to the JPEG writer.
TEST(CaptureToRgb, ConvertsByDepthRowByRow) {
  // 32 bits: B, G, R, unused; two rows of two pixels.
  CaptureBitmap b32{2, 2, 8, 32, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99}};
  EXPECT_EQ(CaptureToRgb(b32), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

  // 16 bits, odd width: each row of 3 words has 2 filler bytes. Levels 31, 0,
  // 1 and 30 become 255, 0, 16 and 248.
  auto word = [](unsigned r, unsigned g, unsigned b) { return uint16_t(r << 10 | g << 5 | b); };
  // Five bits per channel with red highest, so word(31, 0, 1) is 0x7C01. The expected values
  // follow (level + 1) * 8 capped at 255, with 0 staying 0: level 15 gives 128, level 2 gives 24.
  // The fourth word of each row is filler, set to 0xFFFF so that it would show up if it leaked
  // into the output.
  const uint16_t rows[2][4] = {{word(31, 0, 1), word(30, 31, 0), word(1, 1, 1), 0xFFFF},
                               {word(0, 0, 0), word(31, 31, 31), word(15, 16, 2), 0xFFFF}};
  CaptureBitmap b16{3, 2, 8, 16, std::vector<uint8_t>(16)};
  std::memcpy(b16.bits.data(), rows, 16);
  EXPECT_EQ(CaptureToRgb(b16), (std::vector<uint8_t>{255, 0, 16, 248, 255, 0, 16, 16, 16,  //
                                                     0, 0, 0, 255, 255, 255, 128, 136, 24}));

  // Other depths and bitmaps shorter than they say give nothing.
  CaptureBitmap b24{1, 1, 4, 24, {1, 2, 3, 0}};
  EXPECT_FALSE(CaptureToRgb(b24));
  // Two rows of 8 bytes need 16, and only 12 are there.
  CaptureBitmap cut{2, 2, 8, 32, std::vector<uint8_t>(12)};
  EXPECT_FALSE(CaptureToRgb(cut));
  // Here the buffer matches its stated row length, but four pixels of 4 bytes need 16 bytes and
  // the row has 8. Checking the total size against the row length alone would let this through.
  CaptureBitmap narrow{4, 1, 8, 32, std::vector<uint8_t>(8)};
  EXPECT_FALSE(CaptureToRgb(narrow));
}

// Line ends around the address are stripped, while one inside it, a space, a control character or
// a scheme other than http and https leads to refusal. A refusal is the empty string, which
// BuildShareUrl takes as no uploaded picture.
TEST(ShareLinks, AddressesFromOutsideAreOneWebUrl) {
  struct Case {
    const char* text;
    const char* accepted;
  } const cases[] = {
      {"http://img.example.com/p/1.jpg\r\n", "http://img.example.com/p/1.jpg"},
      {"https://img.example.com/p/1.jpg", "https://img.example.com/p/1.jpg"},
      {"\r\nhttp://a.example.com/x?y=1\n\n", "http://a.example.com/x?y=1"},
      {"http://a.example.com/1.jpg\r\nhttp://b.example.com/2.jpg\r\n", ""},  // two lines
      {"javascript:alert(1)\r\n", ""},
      {"file:///etc/passwd", ""},
      {"http://a.example.com/x y", ""},
      {"http://a.example.com/\x01", ""},
      {"ok\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptWebAddress(c.text), c.accepted) << c.text;
}

TEST(ShareLinks, TheSharePageCarriesEveryTextEncoded) {
  ShareHosts hosts;
  hosts.site_host = "site.example.com";
  hosts.share_host = "share.example.com";
  const std::string page = "http%3A%2F%2Fsite.example.com%2Fgame%2Fwvbn.html";
  const std::string game_pic = "http%3A%2F%2Fsite.example.com%2Fgame%2Fpic%2Fwvbn_108.png";
  // The Chinese literals are GBK bytes in the program, so they go through UTF-8 before being
  // percent-encoded. Encoding the GBK bytes directly would give a different address.
  const std::string title = PercentEncode(plat::GbkToUtf8("我在岫棠琪坪栈玩九鸦翎，快来跟我一起玩吧！"));
  const std::string desc =
      PercentEncode(plat::GbkToUtf8("本地最新最好玩最精彩的游戏在这里，大家还等什么？快来一起玩吧！"));
  const std::string summary = PercentEncode(plat::GbkToUtf8(
      "岫棠九鸦翎是盛行于澄湘省岫棠市的一种扑克玩法。九鸦翎一共使用2副扑克牌108张，四人游戏，面对面的两家互为朋友..."));
  // The game's page serves as both url and site. The order of the parameters matters here because
  // the whole address is compared as text.
  const std::string head = "http://share.example.com/cgi-bin/snsshare/cgi_snsshare_onekey?url=" + page +
                           "&showcount=1&desc=" + desc + "&summary=" + summary + "&title=" + title + "&site=" + page;
  // An uploaded picture comes first, followed by %7C, an encoded vertical bar, and the game's own
  // picture. An & inside the uploaded address has to become %26, or it would start a new parameter
  // of the share page.
  struct Case {
    const char* uploaded;
    std::string pics;
  } const cases[] = {
      {"", game_pic},
      {"http://img.example.com/u/9.jpg", "http%3A%2F%2Fimg.example.com%2Fu%2F9.jpg%7C" + game_pic},
      {"http://img.example.com/u?a=1&b=2", "http%3A%2F%2Fimg.example.com%2Fu%3Fa%3D1%26b%3D2%7C" + game_pic},
  };
  for (const Case& c : cases) {
    const std::string url = BuildShareUrl(hosts, c.uploaded);
    EXPECT_EQ(url, head + "&pics=" + c.pics) << c.uploaded;
    EXPECT_TRUE(plat::IsOpenableUrl(url));
  }
  EXPECT_EQ(title.substr(0, 9), "%E6%88%91");  // "我" as UTF-8
  EXPECT_EQ(UploadAddress(hosts, 470, 1), "http://img.qipingzhan.com/img/upload?gameid=470&type=1");
  // The folder is joined as it stands, so the caller has to supply its trailing slash.
  EXPECT_EQ(ShareFileName("/tmp/tempforshare/", "wvbn", 1003), "/tmp/tempforshare/wvbn_1003.jpg");
}

TEST(ShareLinks, HostSettingsArePlainHostNames) {
  TempDir dir;
  const std::string ini = dir.File("wvbn.ini");
  ASSERT_TRUE(plat::WriteWholeFile(ini,
                                   "[SHARE]\r\nImageHost=127.0.0.1:8080\r\nSiteHost=evil.example.com/x?\r\n"
                                   "ShareHost=a b\r\nExchangeUrl=javascript:alert(1)\r\n"));
  // Each setting is judged by itself: the image host is kept, while a slash and question mark, a
  // space and a non-web scheme make the other three fall back to their defaults.
  const ShareHosts hosts = ShareHosts::Read(ini);
  EXPECT_EQ(hosts.image_host, "127.0.0.1:8080");
  // Compared with a default-constructed ShareHosts, so these checks survive a change of the
  // default hosts.
  EXPECT_EQ(hosts.site_host, ShareHosts{}.site_host);
  EXPECT_EQ(hosts.share_host, ShareHosts{}.share_host);
  EXPECT_EQ(hosts.exchange_base, ShareHosts{}.exchange_base);

  // A port is optional, but after a colon it must be a number from 1 to 65535. The host part may
  // not be empty or begin with a dot, and a slash or @ is refused because it would change which
  // server an address points to.
  struct Case {
    const char* host;
    bool plain;
  } const cases[] = {
      {"img.example.com", true}, {"127.0.0.1:1", true},   {"a:65535", true}, {"a:65536", false},
      {"a:99999", false},        {"a:0", false},          {"a:", false},     {"a:123456", false},
      {":80", false},            {".a", false},           {"a/b", false},    {"a@b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainHost(c.host), c.plain) << c.host;

  // The exchange page's path follows the base: a bare host gets its slash.
  const struct {
    const char* setting;
    const char* base;
  } bases[] = {
      {"https://act.example.com", "https://act.example.com/"},
      {"https://act.example.com:8443", "https://act.example.com:8443/"},
      {"https://act.example.com/", "https://act.example.com/"},
      {"http://act.example.com/ex/", "http://act.example.com/ex/"},
  };
  // Every pass overwrites the same key and reads the file again, so one base cannot carry over to
  // the next.
  for (const auto& b : bases) {
    ASSERT_TRUE(plat::WritePrivateProfileString("SHARE", "ExchangeUrl", b.setting, ini));
    EXPECT_EQ(ShareHosts::Read(ini).exchange_base, b.base) << b.setting;
  }
}

// ---- The upload

std::string Utf8Head(const std::string& field, const std::string& name, const char* type) {
  // The expected head of one form part. A delimiter line is two dashes plus the boundary named in
  // the request header, so six leading dashes there become eight here. The spelling must match the
  // header's exactly.
  return "--------Boundray&Defined&by&QPZ------\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"" + name + "\"\r\nContent-Type: " + type + "\r\n\r\n";
}

// The leading line break belongs to the delimiter and not to the file's bytes. The last delimiter
// carries two extra dashes at its end, which closes the form.
const std::string kClosing =
    "\r\n--------Boundray&Defined&by&QPZ------\r\nContent-Disposition: form-data; name=\"Submit\"\r\n\r\nsubmit\r\n"
    "--------Boundray&Defined&by&QPZ--------";

// The first blank line ends the request headers. Later blank lines belong to the parts, so the
// search must take the first one. The request has to contain one.
std::string BodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

TEST(ImageUpload, SendsTheFormAndReadsTheReply) {
  TempDir dir;
  const std::string file = dir.File("wvbn_1001.jpg");
  // The explicit length keeps the zero byte from ending the string. The content also holds a line
  // break followed by two dashes, which resembles the start of a delimiter and still has to arrive
  // unchanged.
  const std::string bytes("\xFF\xD8\x00\x01 picture \r\n--x\xFF\xD9", 18);
  ASSERT_TRUE(plat::WriteWholeFile(file, bytes));
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "http://img.example.com/u/1.jpg\r\nsecond"));
  CImageUploader uploader;
  ASSERT_TRUE(uploader.SetTarget("127.0.0.1", "/img/upload?gameid=470&type=1", server.port));
  std::string reply;
  const char* reply_bytes = nullptr;
  uint32_t reply_count = 0;
  // Returns 100 on success and gives the reply in two forms: reply is rebuilt line by line, each
  // line ended by a line break, so "second" gains one, while reply_bytes and reply_count describe
  // the body without that addition.
  EXPECT_EQ(uploader.UploadImage(&reply, file.c_str(), "filename", &reply_bytes, &reply_count, 2, 2), 100);
  EXPECT_EQ(reply, "http://img.example.com/u/1.jpg\r\nsecond\r\n");
  ASSERT_TRUE(reply_bytes);
  EXPECT_EQ(std::string(reply_bytes, reply_count), "http://img.example.com/u/1.jpg\r\nsecond");

  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(server.RequestLines()[0], "POST /img/upload?gameid=470&type=1 HTTP/1.1");
  EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary=------Boundray&Defined&by&QPZ------\r\n"),
            std::string::npos);
  EXPECT_NE(request.find("\r\nAccept-Language: zh-cn\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
  const std::string body = Utf8Head("filename", "wvbn_1001.jpg", "image/pjpeg") + bytes + kClosing;
  // The length covers the part head, the file and the closing together. A wrong count would make a
  // server cut the form short or wait for more.
  EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  // Only the file's own name goes out, never the local folders.
  EXPECT_EQ(BodyOf(request), body);
  EXPECT_EQ(request.find(dir.path()), std::string::npos);
}

TEST(ImageUpload, SendModeTwoSendsTheTextPartsAsUtf8AndReceiveModeTwoReadsUtf8) {
  TempDir dir;
  const std::string file = dir.File("p.jpg");
  const std::string bytes("\xB0\xA1 picture", 10);  // GBK-looking bytes stay as they are in either mode
  ASSERT_TRUE(plat::WriteWholeFile(file, bytes));
  const std::string field = "图片";  // GBK in the program
  const std::string answer = plat::GbkToUtf8("地址");
  struct Case {
    int send_mode, receive_mode;
    std::string head, closing, reply_bytes;
  } const cases[] = {
      {1, 1, Utf8Head(field, "p.jpg", "image/pjpeg"), kClosing, answer},
      {2, 2, plat::GbkToUtf8(Utf8Head(field, "p.jpg", "image/pjpeg")), kClosing, "地址"},
  };
  // Send mode 1 passes the field name on as GBK and mode 2 converts it to UTF-8. Receive mode 2
  // turns the UTF-8 reply into GBK, but only in reply_bytes; reply keeps the server's bytes in
  // both cases. The closing is plain ASCII and so is the same either way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.send_mode);
    // A new server for each case, so that request 0 belongs to the case being checked.
    LoopbackHttpServer server(LoopbackHttpServer::Answer(200, answer));
    CImageUploader uploader;
    ASSERT_TRUE(uploader.SetTarget("127.0.0.1", "/img/upload", server.port));
    std::string reply;
    const char* reply_bytes = nullptr;
    uint32_t reply_count = 0;
    ASSERT_EQ(uploader.UploadImage(&reply, file.c_str(), field.c_str(), &reply_bytes, &reply_count, c.send_mode,
                                   c.receive_mode),
              100);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(BodyOf(server.Requests()[0]), c.head + bytes + c.closing);
    EXPECT_EQ(reply, answer + "\r\n");
    ASSERT_TRUE(reply_bytes);
    EXPECT_EQ(std::string(reply_bytes, reply_count), c.reply_bytes);
  }
}

// Both slash and backslash end a folder name, and the extension is matched without regard to case.
// A quote, a carriage return and a line feed each become an underscore, which is why the last name
// has three.
TEST(ImageUpload, TheFilePartNamesItsTypeAndOnlyTheFileName) {
  struct Case {
    const char* path;
    const char* name;
    const char* type;
  } const cases[] = {
      {"/home/u/a/b/x.JPEG", "x.JPEG", "image/pjpeg"},
      {"x.gif", "x.gif", "image/gif"},
      {"c:\\pics\\x.Png", "x.Png", "image/x-png"},
      {"x.bmp", "x.bmp", "application/octet-stream"},
      {"noext", "noext", "application/octet-stream"},
      {"/tmp/a\"b\r\n.jpg", "a_b__.jpg", "image/pjpeg"},  // nothing ends the quoted name early
  };
  for (const Case& c : cases) {
    CImageUploader uploader;
    uploader.BuildFilePartHead("filename", c.path);
    EXPECT_EQ(uploader.file_part_head(), Utf8Head("filename", c.name, c.type)) << c.path;
  }
  // Without a field name no head is built at all, rather than one with an empty name.
  CImageUploader none;
  none.BuildFilePartHead(nullptr, "x.jpg");
  EXPECT_TRUE(none.file_part_head().empty());
}

TEST(ImageUpload, FailuresAreStatusCodes) {
  TempDir dir;
  const std::string file = dir.File("w.jpg");
  ASSERT_TRUE(plat::WriteWholeFile(file, "jpg"));
  {
    // An HTTP error is reported as 104, and the error page's text does not reach reply, where it
    // could be mistaken for an address.
    LoopbackHttpServer server(LoopbackHttpServer::Answer(404, "no"));
    CImageUploader uploader;
    ASSERT_TRUE(uploader.SetTarget("127.0.0.1", "/img/upload", server.port));
    std::string reply;
    EXPECT_EQ(uploader.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2), 104);
    EXPECT_TRUE(reply.empty());
  }
  // Starting a server and destroying it leaves a port number on which nothing is listening, so the
  // next upload fails to connect and returns 500.
  uint16_t gone_port;
  {
    LoopbackHttpServer gone(LoopbackHttpServer::Answer(200, ""));
    gone_port = gone.port;
  }
  CImageUploader uploader;
  ASSERT_TRUE(uploader.SetTarget("127.0.0.1", "/img/upload", gone_port));
  std::string reply;
  EXPECT_EQ(uploader.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2), 500);
  EXPECT_TRUE(reply.empty());

  // Texts longer than their fields are refused, not cut.
  CImageUploader bounded;
  // Host and path may each have at most 99 characters. The slash counts: "/" plus 99 is refused,
  // and "/" plus 98 is accepted.
  EXPECT_FALSE(bounded.SetTarget(std::string(100, 'a').c_str(), "/x", 80));
  // After a refused target the upload stops with 101.
  EXPECT_EQ(bounded.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2), 101);
  EXPECT_FALSE(bounded.SetTarget("127.0.0.1", ("/" + std::string(99, 'x')).c_str(), 80));
  EXPECT_TRUE(bounded.SetTarget(std::string(99, 'a').c_str(), ("/" + std::string(98, 'x')).c_str(), 80));
}

// ---- The share button of the result box

// The view with a stand-in result box, a picture the test places.
class ShareView : public CMainGameView {
 public:
  // The game messages the share sends: id and payload length.
  std::vector<std::pair<uint32_t, size_t>> sent;
  // Keeps only messages that want no reply. Nothing is passed on to the base class, so the share
  // sequence runs without a game server.
  uint32_t SendGameMessage(uint32_t id, const void*, size_t length, int want_reply) override {
    if (!want_reply) sent.push_back({id, length});
    return 0;
  }
  // MoveTo takes the picture's centre, so the box covers x - w / 2 to x + w / 2, and likewise for
  // y.
  void MakeResultBox(double x, double y, double w, double h) {
    ImageDesc d{};
    GetImageDesc(&d, "分享按钮", 0);
    m_pResultBox = NewPicture(&d);
    m_pResultBox->SetSize(w, h);
    m_pResultBox->MoveTo(x, y);
  }
};

class ShareSequenceTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // Takes the place of starting a browser: the last argument is the address to open, and
    // returning true reports a successful launch.
    SetShareUrlLauncher([this](const std::vector<std::string>& argv) {
      opened_.push_back(argv.back());
      return true;
    });
  }
  void TearDown() override {
    // The launcher captures this fixture, so it has to be removed before the fixture is gone.
    SetShareUrlLauncher(nullptr);
    TableViewTest::TearDown();
  }
  // Painter, object view and window must agree on the size, with the view's centre in the middle:
  // 800 x 600 gives (400, 300).
  ShareView* OpenShareView(int32_t w, int32_t h) {
    painter_->SetScreenSize(w, h);
    objects_->SetViewCentre(w / 2, h / 2);
    objects_->SetViewSize(w, h);
    return OpenProbeView<ShareView>(w, h);
  }
  // The hosts go into the game's ini file, so this has to run before the share command. The
  // expected addresses are built from the same file.
  void PointAt(const LoopbackHttpServer& server) {
    (void)plat::WritePrivateProfileString("SHARE", "ImageHost", server.Host().c_str(), app_->GetGameIniPath());
    (void)plat::WritePrivateProfileString("SHARE", "SiteHost", "site.example.com", app_->GetGameIniPath());
    (void)plat::WritePrivateProfileString("SHARE", "ShareHost", "share.example.com", app_->GetGameIniPath());
  }
  std::vector<std::string> opened_;
};

TEST_F(ShareSequenceTest, TheWholeWindowIsUploadedAndShared) {
  app_->SeatPlayers(4, 2);
  ShareView* view = OpenShareView(800, 600);
  Render();
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "http://127.0.0.1/u/1002.jpg\r\n"));
  PointAt(server);
  // The results are checked straight after this call, so capture, upload and opening the page all
  // have to be finished when it returns.
  Send(CMD_SHARE_PICTURE);
  // The others are told, without payload.
  EXPECT_EQ(view->sent, (std::vector<std::pair<uint32_t, size_t>>{{19840342u, 0u}}));

  const std::string file = view->GetShareFilePath();
  EXPECT_EQ(file, plat::WritableFolder() + "tempforshare/wvbn_1003.jpg");
  std::optional<DecodedJpeg> jpeg = DecodeJpegFile(file);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 800);
  EXPECT_EQ(jpeg->height, 600);
  // The mask drops the top byte, which is not colour. The tolerance is wider than for the flat
  // test pictures because real window content compresses less exactly.
  EXPECT_TRUE(Near(jpeg->At(400, 300), Pixel(400, 300) & 0xFFFFFF, 24));

  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.RequestLines()[0], "POST /img/upload?gameid=470&type=1 HTTP/1.1");
  // The file on disk has to appear byte for byte in the request, which ties the saved picture to
  // the uploaded one.
  EXPECT_NE(server.Requests()[0].find(*plat::ReadWholeFile(file)), std::string::npos);
  EXPECT_EQ(view->GetUploadReply(), "http://127.0.0.1/u/1002.jpg");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], BuildShareUrl(ShareHosts::Read(app_->GetGameIniPath()), "http://127.0.0.1/u/1002.jpg"));
}

TEST_F(ShareSequenceTest, TheResultBoxIsCutToTheWindowAndAFailedCaptureUploadsNothing) {
  app_->SeatPlayers(4, 0);
  ShareView* view = OpenShareView(640, 480);
  view->MakeResultBox(600, 100, 200, 100);  // right half beyond the window
  Render();
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "http://127.0.0.1/a.jpg\r\nhttp://127.0.0.1/b.jpg\r\n"));
  PointAt(server);
  Send(CMD_SHARE_PICTURE);
  std::optional<DecodedJpeg> jpeg = DecodeJpegFile(view->GetShareFilePath());
  ASSERT_TRUE(jpeg);
  // The box spans 500 to 700 across and the window ends at 640, leaving 140 columns. Vertically it
  // spans 50 to 150 and fits whole.
  EXPECT_EQ(jpeg->width, 140);
  EXPECT_EQ(jpeg->height, 100);
  ASSERT_EQ(server.Requests().size(), 1u);
  // A reply of two lines is no picture's address: only the game's picture is shared.
  EXPECT_EQ(view->GetUploadReply(), "");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], BuildShareUrl(ShareHosts::Read(app_->GetGameIniPath()), ""));

  // A result box wholly outside the window captures nothing: the last
  // picture is gone and nothing is sent.
  view->MakeResultBox(-500, -500, 100, 100);
  Send(CMD_SHARE_PICTURE);
  EXPECT_FALSE(plat::FileExists(view->GetShareFilePath()));
  EXPECT_EQ(server.Requests().size(), 1u);
  // The share page still opens a second time: a failed capture skips the upload but does not stop
  // the sharing.
  EXPECT_EQ(opened_.size(), 2u);
  // Nor does a box whose edges lie beyond any pixel number.
  view->MakeResultBox(1e30, -1e30, 100, 100);
  // Converting 1e30 to int is undefined in C++, so the edges have to be limited or refused while
  // they are still floating point.
  Send(CMD_SHARE_PICTURE);
  EXPECT_FALSE(plat::FileExists(view->GetShareFilePath()));
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Covers separators of both kinds, doubled ones and a trailing one. A missing folder anywhere
// along the path gives 0.
TEST_F(ShareSequenceTest, DirectoryPathsAreTestedPartByPart) {
  CMainGameView* view = Open(640, 480);
  const std::string root = logs_.path();
  ASSERT_TRUE(plat::CreateDirectoryTree(root + "a/b"));
  EXPECT_EQ(view->DirectoryPathExists(root + "a/b/"), 1);
  EXPECT_EQ(view->DirectoryPathExists(root + "a\\\\b"), 1);
  EXPECT_EQ(view->DirectoryPathExists(root + "a/c/"), 0);
  EXPECT_EQ(view->DirectoryPathExists(root + "x/b"), 0);
  // A name without any separator counts as present, although the test creates no such folder.
  EXPECT_EQ(view->DirectoryPathExists("single"), 1);
  // FileExists answers 1 for a folder too, so it cannot tell files and folders apart.
  EXPECT_EQ(view->FileExists((root + "a").c_str()), 1);
  EXPECT_EQ(view->FileExists((root + "nothing").c_str()), 0);
}

// ---- The upload against a real HTTP server (busybox httpd), when installed

class BusyboxHttpd {
 public:
  // Serves `root` on a free loopback port; false when busybox is missing or
  // the server does not come up.
  bool Start(const std::string& root) {
    if (!plat::FileExists("/usr/bin/busybox") && !plat::FileExists("/bin/busybox")) return false;
    // Another process may take the port between the probe's release and the start of busybox, so a
    // failed start is tried again, five times at most.
    for (int attempt = 0; attempt < 5 && !pid_; ++attempt) {
      uint16_t port;
      {
        // The probe finds a free port and has to be destroyed at the end of this block, or busybox
        // could not bind to it.
        LoopbackHttpServer probe(LoopbackHttpServer::Answer(200, ""));
        port = probe.port;
      }
      std::optional<int> pid =
          plat::SpawnProcess({"busybox", "httpd", "-f", "-p", "127.0.0.1:" + std::to_string(port), "-h", root});
      if (!pid) return false;
      // Asks for index.html until it arrives, for up to two seconds, so root must already contain
      // that file when Start is called.
      if (qp_test::WaitUntil([&] { return plat::HttpGet("http://127.0.0.1:" + std::to_string(port) + "/index.html").ok; },
                             qp_test::milliseconds(2000), qp_test::milliseconds(10))) {
        // Recorded only once the server has answered; this also ends the loop.
        pid_ = *pid;
        port_ = port;
      }
      if (!pid_) {
        // A child that did not answer in time is stopped and waited for before the next try, so
        // that no stray server or zombie process remains.
        kill(*pid, SIGTERM);
        (void)plat::WaitProcess(*pid);
      }
    }
    return pid_ != 0;
  }
  ~BusyboxHttpd() {
    // Zero means nothing was started. The check is essential, since kill with pid 0 would signal
    // the test's own process group.
    if (!pid_) return;
    kill(pid_, SIGTERM);
    (void)plat::WaitProcess(pid_);
  }
  uint16_t port() const { return port_; }

 private:
  int pid_ = 0;
  uint16_t port_ = 0;
};

TEST(ImageUpload, ARealServerGetsTheWholeForm) {
  TempDir dir;
  const std::string root = dir.File("www/");
  ASSERT_TRUE(plat::CreateDirectoryTree(root + "cgi-bin"));
  // Start polls for this page, so it has to exist before the server runs.
  ASSERT_TRUE(plat::WriteWholeFile(root + "index.html", "up"));
  // The script keeps what it was sent and answers with the picture's address.
  const std::string script = "#!/bin/sh\nhead -c \"$CONTENT_LENGTH\" > '" + dir.File("body.bin") +
                             "'\nprintf '%s' \"$QUERY_STRING\" > '" + dir.File("query.txt") +
                             "'\nprintf 'Content-Type: text/plain\\r\\n\\r\\nhttp://127.0.0.1/u/real.jpg\\r\\n'\n";
  ASSERT_TRUE(plat::WriteWholeFile(root + "cgi-bin/upload", script));
  // The server runs the script as a program, which requires the execute permission.
  ASSERT_EQ(chmod((root + "cgi-bin/upload").c_str(), 0755), 0);
  BusyboxHttpd httpd;
  if (!httpd.Start(root)) GTEST_SKIP() << "busybox httpd is not installed";

  const std::string file = dir.File("wvbn_7.jpg");
  std::string bytes;
  // Because 7 is odd, i * 7 passes through all 256 byte values before repeating, so zero bytes and
  // line breaks are included. For example, i = 37 gives 259, stored as 3.
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7);
  ASSERT_TRUE(plat::WriteWholeFile(file, bytes));
  CImageUploader uploader;
  ASSERT_TRUE(uploader.SetTarget("127.0.0.1", "/cgi-bin/upload?gameid=470&type=1", httpd.port()));
  std::string reply;
  EXPECT_EQ(uploader.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2), 100);
  // The reply still ends in a line break; AcceptWebAddress removes it, as in the share sequence.
  EXPECT_EQ(AcceptWebAddress(reply), "http://127.0.0.1/u/real.jpg");
  EXPECT_EQ(plat::ReadWholeFile(dir.File("query.txt")), "gameid=470&type=1");
  // The script stores as many bytes as Content-Length announces, so a count that is too small
  // would show up here as a shortened body.
  EXPECT_EQ(plat::ReadWholeFile(dir.File("body.bin")),
            Utf8Head("filename", "wvbn_7.jpg", "image/pjpeg") + bytes + kClosing);

  // A page the server does not have.
  CImageUploader missing;
  ASSERT_TRUE(missing.SetTarget("127.0.0.1", "/img/upload?gameid=470&type=1", httpd.port()));
  // The string still holds the first upload's address, which would spoil the check that a failed
  // upload leaves it empty.
  reply.clear();
  EXPECT_EQ(missing.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2), 104);
  EXPECT_TRUE(reply.empty());
}

}  // namespace
