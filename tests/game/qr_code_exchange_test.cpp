// The QR-code board: the bitmap of a fixed text (its header, its size, its
// modules, read back by an independent reader when zbar is installed), the
// board's panel, buttons and address from the server's notice. The prize
// exchange: the dialog's frame and place, the page it asks for, and the
// button that opens and closes it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/hall/hall_connection.h"
#include "frame/core/hall/hall_records.h"
#include "frame/core/pages/url_helpers.h"
#include "game/frame/exchange_act_dlg.h"
#include "game/frame/qr_code_bitmap.h"
#include "game/frame/qr_code_module.h"
#include "game/view/view_commands.h"
#include "platform/display/display_backend.h"
#include "platform/display/display_service.h"
#include "platform/display/null_display_backend.h"
#include "platform/input/window_input.h"
#include "platform/files/ini_file.h"
#include "platform/input/cursor.h"
#include "loopback_http_server.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "pump_until.h"
#include "scoped_env.h"
#include "socket_pump.h"
#include "tests/game/table_view_test_env.h"
#include "tools/qp-local-server/page_server.h"
#include "tools/qp-local-store/stand_in_sign.h"

namespace {

// Follows a notice's bytes to a QR symbol, its bitmap and the board at the table, and an announced
// activity's id to the exchange dialog and the address it requests. The fixtures swap the browser,
// the web view or the hall for versions that record or answer, and the tests compare what was
// recorded with whole addresses. A temporary system folder with an allow list decides which hosts
// may get the user's sign. The later tests run the real page engine against local servers and skip
// themselves when Xvfb is not installed.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Pixel (x, y) of the top-down 24-bit bitmap, as 0xRRGGBB.
uint32_t BmpPixel(const std::vector<uint8_t>& bmp, int side, int x, int y) {
  // Pixels begin after the 14-byte file header and the 40-byte info header. Rows need no padding,
  // as a side is a multiple of 8 pixels: 168 * 3 = 504 bytes, already a multiple of 4. The bytes
  // of a pixel lie in the order blue, green, red.
  const uint8_t* p = bmp.data() + 54 + (size_t(y) * size_t(side) + size_t(x)) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

constexpr const char* kFixedText = "wvbn:470:1001";  // 13 bytes: a version 1 symbol

TEST(QrBitmap, AFixedTextGivesTheVersionOneBitmap) {
  std::optional<QrSymbol> symbol = EncodeQrSymbol(kFixedText);
  ASSERT_TRUE(symbol);
  ASSERT_EQ(symbol->width, 21);
  const std::vector<uint8_t> bmp = QrSymbolToBmp(*symbol);
  // 21 modules of 8 pixels make a side of 168, so 168 * 168 * 3 + 54 = 84726 bytes.
  ASSERT_EQ(bmp.size(), 84726u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), 84726u);
  EXPECT_EQ(Le32(bmp, 6), 0u);
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(Le32(bmp, 18), 168u);
  EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 22)), -168);  // rows run top-down
  EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
  // The six remaining 32-bit fields of the info header, from compression to the count of important
  // colours. Zero compression means plain pixels, for which the image size may be left at zero
  // too.
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(Le32(bmp, at), 0u) << at;

  // The finder's dark corner module fills pixels 0..7 of rows 0..7; the
  // separator beside it (module 7) is white; every pixel is black or white
  // as its module says.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(BmpPixel(bmp, 168, x, y), 0u);
  EXPECT_EQ(BmpPixel(bmp, 168, 56, 0), 0xFFFFFFu);
  EXPECT_EQ(BmpPixel(bmp, 168, 60, 60), 0xFFFFFFu);  // the separator's corner module (7, 7)
  // Steps of 5 and 3 are shorter than a module's 8 pixels, so no module is passed over.
  for (int y = 0; y < 168; y += 5)
    for (int x = 0; x < 168; x += 3) {
      // The lowest bit of a module's byte tells dark from light; the other bits are masked off.
      // Pixel (60, 60) belongs to module 7 * 21 + 7 = 154.
      const bool dark = symbol->modules[size_t(y / 8) * 21 + size_t(x / 8)] & 1;
      ASSERT_EQ(BmpPixel(bmp, 168, x, y), dark ? 0u : 0xFFFFFFu) << x << "," << y;
    }
}

// zbarimg's output for the bitmap's pixels with a quiet zone around them (the
// bitmap has none, and readers want one); nullopt without zbar.
std::optional<std::string> ReadWithZbar(const std::vector<uint8_t>& bmp, int side, const std::string& folder) {
  bool found = false;
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) found = found || plat::FileExists(std::string(dir) + "zbarimg");
  if (!found) return std::nullopt;
  // 32 pixels are four modules of 8, the quiet zone the QR standard asks for. A side of 168
  // becomes 232.
  const int border = 32, full = side + 2 * border;
  // A binary PGM: a text header with width, height and the highest grey value, then one byte for
  // each pixel.
  std::string pgm = "P5\n" + std::to_string(full) + " " + std::to_string(full) + "\n255\n";
  for (int y = 0; y < full; ++y)
    for (int x = 0; x < full; ++x) {
      const bool inside = x >= border && y >= border && x < border + side && y < border + side;
      // One colour byte is enough for the grey value, because the bitmap holds just black and
      // white.
      pgm += static_cast<char>(inside ? (BmpPixel(bmp, side, x - border, y - border) & 0xFF) : 255);
    }
  const std::string path = folder + "qr.pgm";
  // From here on a failure returns an empty string and not nullopt, so the caller sees a wrong
  // text and fails where nullopt would make it skip.
  if (!plat::WriteWholeFile(path, pgm)) return std::string();
  // The path is the test's own temporary folder: no outside text reaches the command.
  FILE* pipe = popen(("zbarimg --raw -q '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return std::string();
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof(buf), pipe)) out.append(buf, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(QrBitmap, AnIndependentReaderDecodesItBack) {
  TempDir dir;
  // The second text is too long for a version 1 symbol, so the reader also meets a larger one; the
  // side is therefore taken from the symbol's width.
  for (const std::string& text : {std::string(kFixedText), std::string("https://www.qipingzhan.com/m/wvbn?uid=1001&from=qr")}) {
    std::optional<QrSymbol> symbol = EncodeQrSymbol(text);
    ASSERT_TRUE(symbol);
    std::optional<std::string> read = ReadWithZbar(QrSymbolToBmp(*symbol), symbol->width * 8, dir.path());
    if (!read) GTEST_SKIP() << "zbarimg is not installed";
    EXPECT_EQ(*read, text);
  }
}

TEST(QrBitmap, TextsThatCannotBeEncodedGiveNoSymbol) {
  EXPECT_FALSE(EncodeQrSymbol(""));
  // Version 40 holds at most 2953 bytes, and that at the lowest error correction, so 3000 cannot
  // fit at any level.
  EXPECT_FALSE(EncodeQrSymbol(std::string(3000, 'x')));  // beyond version 40
  EXPECT_TRUE(EncodeQrSymbol(std::string(255, '\xB0')));  // the notice's longest text
}

// A hall folder whose allow list names the platform's hosts, for the
// application's signing and the page control's check.
class AllowListedHall {
 public:
  // The old system folder is saved before it is replaced, for the destructor to put back. A
  // constructor cannot return a result, so the fixtures must ask ok() before they go on.
  AllowListedHall(const TempDir& dir, const std::array<uint8_t, 16>& key) : saved_(plat::SystemFolder()) {
    plat::SetSystemFolder(dir.File("system/"));
    // The chain stops at the first step that fails. The advert folder has to be made before the
    // allow list is written.
    ok_ = plat::CreateDirectoryTree(dir.File("system/")) &&
          plat::WritePrivateProfileString("SYSTEM", "ExePath", dir.File("hall/QPHall.exe").c_str(), SharedIniPath()) &&
          plat::CreateDirectoryTree(dir.File("hall/Share/advert/")) &&
          plat::WriteWholeFile(GetAdvertDomainFile(), EncodeAllowListRecord("qipingzhan.com", key));
  }
  // The system folder is a setting of the whole process; without this a later test would still
  // point into this test's temporary folder.
  ~AllowListedHall() { plat::SetSystemFolder(saved_); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// ---- The board at the table

std::vector<uint8_t> Notice(int32_t show, const std::string& text, int32_t flag, const std::string& address) {
  // Layout of the body: show at 0, the text field at 4 to 259, the flag at 260 and the address
  // from 264 on. The extra byte is the address's closing NUL.
  std::vector<uint8_t> body(264 + address.size() + 1, 0);
  std::memcpy(body.data(), &show, 4);
  // Up to 256 bytes are copied, so a text of that length fills its field and leaves no NUL in it,
  // which the bounds test relies on.
  std::memcpy(body.data() + 4, text.data(), std::min<size_t>(text.size(), 256));
  std::memcpy(body.data() + 260, &flag, 4);
  std::memcpy(body.data() + 264, address.data(), address.size());
  return body;
}

TEST(QrNotice, EachFieldIsBoundedByItsFieldAndTheBody) {
  QRCodeNotice n;
  std::vector<uint8_t> body = Notice(3, std::string(256, 't'), 2, "https://a.example.com/");
  ASSERT_TRUE(ReadQRCodeNotice(body.data(), body.size(), &n));
  EXPECT_EQ(n.show, 3);
  EXPECT_EQ(n.text, std::string(255, 't'));  // a full field still ends by it
  EXPECT_EQ(n.address_flag, 2);
  EXPECT_EQ(n.address, "https://a.example.com/");

  // An address running to the body's end without its NUL, and none at all.
  body = Notice(1, "ab", 1, "");
  // Cuts off the NUL that Notice added. The body now ends where the address would begin, the
  // shortest length that is still accepted.
  body.resize(264);
  ASSERT_TRUE(ReadQRCodeNotice(body.data(), body.size(), &n));
  EXPECT_EQ(n.text, "ab");
  EXPECT_EQ(n.address, "");
  const std::string tail = "http://x";
  body.insert(body.end(), tail.begin(), tail.end());
  ASSERT_TRUE(ReadQRCodeNotice(body.data(), body.size(), &n));
  EXPECT_EQ(n.address, tail);
  // One byte short of the fixed part, so the flag is there but the body ends before the address's
  // place.
  EXPECT_FALSE(ReadQRCodeNotice(body.data(), 263, &n));
  // A null body is refused even when the length given with it would do.
  EXPECT_FALSE(ReadQRCodeNotice(nullptr, 300, &n));
}

// Collects addresses on the browser worker's thread and hands them to the test's thread, so both
// sides take the mutex before they touch the list.
class OpenedUrls {
 public:
  void Add(const std::string& url) {
    std::lock_guard<std::mutex> hold(mu_);
    urls_.push_back(url);
  }
  // Waits (boundedly) for the browser worker.
  std::vector<std::string> WaitFor(size_t n) {
    // The lock is held for one look at a time, so the worker can add an address between two looks.
    // After five seconds the wait gives up.
    qp_test::WaitUntil([&] {
      std::lock_guard<std::mutex> hold(mu_);
      return urls_.size() >= n;
    }, qp_test::milliseconds(5000), qp_test::milliseconds(10));
    // Returns a copy made under the lock. After a timeout it is shorter than asked for, and the
    // callers notice by comparing its size.
    std::lock_guard<std::mutex> hold(mu_);
    return urls_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> urls_;
};

// Records the address in place of starting a browser. The list belongs to the fixture; the
// application just keeps a pointer to it.
class BrowserApp : public TestGameApp {
 public:
  explicit BrowserApp(OpenedUrls* urls) : urls_(urls) {}

 protected:
  std::string OpenUrlWithBrowser(const std::string& url) override {
    urls_->Add(url);
    return {};
  }

 private:
  OpenedUrls* urls_;
};

class QrBoardTest : public TableViewTest {
 protected:
  void SetUp() override {
    // The order matters: the base prepares the folder and application, UseApp then replaces the
    // application, and the allow list is written with the key of the one in use.
    TableViewTest::SetUp();
    UseApp<BrowserApp>(&urls_);
    hall_ = std::make_unique<AllowListedHall>(logs_, app_->GetAllowListKey());
    ASSERT_TRUE(hall_->ok());
  }
  void TearDown() override {
    // Puts the system folder back before the base fixture takes down what the hall's folder was
    // built on.
    hall_.reset();
    TableViewTest::TearDown();
  }
  CQRCodeModule* Board(CMainGameView* view) { return dynamic_cast<CQRCodeModule*>(view->FindQRCodeModule()); }
  // Gives the board a button's command as an event directly, without a mouse press. The result 1
  // means the board took the code.
  void Command(CQRCodeModule* board, uint32_t code) {
    EngineEvent e{board->GetID(), code, 0, 0};
    EXPECT_EQ(board->OnEvent(&e), 1);
  }
  OpenedUrls urls_;
  std::unique_ptr<AllowListedHall> hall_;
};

TEST_F(QrBoardTest, ANoticeMakesTheButtonAndAHiddenPanelWithTheCode) {
  CMainGameView* view = Open(1000, 700);
  CQRCodeModule* board = Board(view);
  ASSERT_TRUE(board);
  EXPECT_STREQ(board->GetName(), "module_erweima");
  EXPECT_FALSE(board->GetPhoneButton());

  // The address ends in a line break, which is expected to be gone from GetAddress below.
  const std::vector<uint8_t> body = Notice(1, kFixedText, 1, "https://www.qipingzhan.com/m\r\n");
  ASSERT_TRUE(view->ShowQRCode(body.data(), body.size()));
  Button* phone = board->GetPhoneButton();
  Canvas* panel = board->GetPanel();
  Picture* code = board->GetCodePicture();
  ASSERT_TRUE(phone && panel && code && board->GetCloseButton() && board->GetSiteButton());
  EXPECT_TRUE(phone->IsShown());
  EXPECT_DOUBLE_EQ(phone->GetX(), 1000 - 35);
  EXPECT_DOUBLE_EQ(phone->GetY(), 60);
  EXPECT_DOUBLE_EQ(panel->GetX(), 1000 - 35 - 115);
  EXPECT_DOUBLE_EQ(panel->GetY(), 200);
  EXPECT_EQ(panel->GetWidth(), 190);
  EXPECT_EQ(panel->GetHeight(), 284);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_DOUBLE_EQ(code->GetWidth(), 112);
  EXPECT_DOUBLE_EQ(code->GetX(), panel->GetX() - 3);
  // The code hangs on the panel, 3 to the left and 40 above its position, so it must move whenever
  // the panel does.
  EXPECT_DOUBLE_EQ(code->GetY(), panel->GetY() - 40);
  ImageDesc d{};
  code->GetFrameInfo(&d);
  // The stored frame keeps the bitmap's 168 pixels although it is shown 112 wide, two thirds of
  // that.
  EXPECT_EQ(d.width, 168);
  EXPECT_TRUE(resources_->HasResource(MakeResourceName(kQrImageResource).key));
  EXPECT_EQ(board->GetAddress(), "https://www.qipingzhan.com/m");

  // The phone button opens and closes it; close keeps a closed panel closed.
  Command(board, CMD_QR_BUTTON);
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(code->IsShown());
  EXPECT_TRUE(board->GetCloseButton()->IsShown());
  // The same command toggles: the first press showed the panel, this one hides it.
  Command(board, CMD_QR_BUTTON);
  EXPECT_FALSE(panel->IsShown());
  Command(board, CMD_QR_CLOSE);
  EXPECT_FALSE(panel->IsShown());
  Command(board, CMD_QR_BUTTON);
  Command(board, CMD_QR_CLOSE);
  EXPECT_FALSE(panel->IsShown());

  // The layout keeps the button at the top right of a new size.
  Resize(1200, 800);
  // The offsets from the right edge stay, so the button goes from 965 to 1165 and the panel from
  // 850 to 1050, without a new notice.
  EXPECT_DOUBLE_EQ(phone->GetX(), 1200 - 35);
  EXPECT_DOUBLE_EQ(panel->GetX(), 1200 - 35 - 115);
}

TEST_F(QrBoardTest, ANewNoticeFreesTheOldPanelAndAFailedCodeShowsNone) {
  CMainGameView* view = Open(1000, 700);
  CQRCodeModule* board = Board(view);
  ASSERT_TRUE(board);
  std::vector<uint8_t> body = Notice(1, kFixedText, 0, "");
  board->ShowQRCode(body.data(), body.size());
  // The ids are kept, not the pointers: the next notice frees these objects, and an id can still
  // be looked up afterwards.
  const uint32_t old_panel = board->GetPanel()->GetID(), old_code = board->GetCodePicture()->GetID();
  const uint32_t old_close = board->GetCloseButton()->GetID();
  Button* phone = board->GetPhoneButton();

  body = Notice(1, "", 0, "");  // nothing to encode
  board->ShowQRCode(body.data(), body.size());
  // The phone button outlives a new notice; the panel and what stands on it are made anew.
  EXPECT_EQ(board->GetPhoneButton(), phone);
  for (uint32_t id : {old_panel, old_code, old_close}) EXPECT_FALSE(objects_->FindObjectById(id)) << id;
  ASSERT_TRUE(board->GetPanel());
  EXPECT_FALSE(board->GetCodePicture());
  // The last notice's code is gone with it, not shown again.
  EXPECT_FALSE(resources_->HasResource(MakeResourceName(kQrImageResource).key));

  body = Notice(1, "second", 0, "");
  board->ShowQRCode(body.data(), body.size());
  ASSERT_TRUE(board->GetCodePicture());
  EXPECT_TRUE(resources_->HasResource(MakeResourceName(kQrImageResource).key));

  // Too short for a notice: nothing changes.
  const Canvas* panel = board->GetPanel();
  // Refused before the old panel is freed, so the pointer taken above must still be the current
  // one.
  EXPECT_FALSE(board->ShowQRCode(body.data(), 263));
  EXPECT_EQ(board->GetPanel(), panel);
}

TEST_F(QrBoardTest, TheSiteButtonOpensOnlyACheckedAddress) {
  CMainGameView* view = Open(1000, 700);
  CQRCodeModule* board = Board(view);
  ASSERT_TRUE(board);
  // Seat index 1 gives this player the id 1002, which appears in the signed address below.
  app_->SeatPlayers(4, 1);
  // The rows build on each other, so their order counts. With flag 0 the second row leaves the
  // first row's address in place, while a refused address with flag 1 clears it. A line break at
  // the end is trimmed, but one in the middle has the whole address refused.
  struct Case {
    int32_t flag;
    std::string address;
    std::string kept;
    std::string opened;
  } const cases[] = {
      // Over plain http an allowed host still gets no sign.
      {1, "http://www.qipingzhan.com/a?b=1\r\n", "http://www.qipingzhan.com/a?b=1", "http://www.qipingzhan.com/a?b=1"},
      {0, "https://other.example.com/", "http://www.qipingzhan.com/a?b=1", "http://www.qipingzhan.com/a?b=1"},
      {1, "javascript:alert(1)", "", ""},
      {1, "http://a.example.com/x\r\nhttp://b.example.com/", "", ""},
      {1, std::string(300, 'h'), "", ""},
      {1, "https://www.qipingzhan.com/" + std::string(230, 'p'), "", ""},  // longer than the field: refused, not cut
      {1, "https://www.qipingzhan.com/s", "https://www.qipingzhan.com/s", "https://www.qipingzhan.com/s?uid=1002&sign="},
      {1, "https://other.example.com/s", "https://other.example.com/s", "https://other.example.com/s"},
  };
  size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // A notice without show touches nothing but the address.
    const std::vector<uint8_t> body = Notice(0, "x", c.flag, c.address);
    board->ShowQRCode(body.data(), body.size());
    EXPECT_FALSE(board->GetPhoneButton());
    EXPECT_EQ(board->GetAddress(), c.kept);
    Command(board, CMD_QR_OPEN_SITE);
    // A cleared address must open nothing. There is no wait for that here; an unwanted opening
    // would make the count too large in a later row.
    if (!c.kept.empty()) {
      std::vector<std::string> urls = urls_.WaitFor(++opened);
      // The list grows over the whole loop, so its size must equal the number of openings so far,
      // not one.
      ASSERT_EQ(urls.size(), opened);
      EXPECT_EQ(urls.back(), c.opened);
    }
  }
  EXPECT_EQ(urls_.WaitFor(opened).size(), opened);
}

// ---- The prize exchange

class ExchangeTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    hall_ = std::make_unique<AllowListedHall>(logs_, app_->GetAllowListKey());
    ASSERT_TRUE(hall_->ok());
    // The skin's four frame bitmaps beside the program.
    ASSERT_TRUE(plat::CreateDirectoryTree(logs_.File("skins/skin1/")));
    // The dialog reads its frame from the test's own folder, so the real skin's bitmaps are copied
    // there; a missing one stops the setup.
    for (const char* name : {"ExchAct_Top.bmp", "ExchAct_Bottom.bmp", "ExchAct_Left.bmp", "ExchAct_Right.bmp"}) {
      std::optional<std::string> bmp = plat::ReadWholeFile(plat::JoinPath(GameSkinFolder(), std::string("skins/skin1/") + name));
      ASSERT_TRUE(bmp) << name;
      ASSERT_TRUE(plat::WriteWholeFile(logs_.File(std::string("skins/skin1/") + name), *bmp));
    }
    // Puts a view without an engine into the dialog. The dialog's side gets the ownership, and
    // views_ keeps plain pointers in the order of opening, good only while their dialog holds the
    // view.
    CExchangeActDlg::SetDefaultViewFactory([this] {
      auto view = std::make_unique<plat::NullWebView>();
      views_.push_back(view.get());
      return view;
    });
  }
  void TearDown() override {
    // The factory is static and its lambda holds this fixture's address, so it must be taken out
    // before the fixture is gone.
    CExchangeActDlg::SetDefaultViewFactory(nullptr);
    hall_.reset();
    TableViewTest::TearDown();
  }
  // The activity id is the fifth number of the body, at byte 16; the others stay zero.
  void Announce(CMainGameView* view, int32_t id) {
    int32_t body[5] = {0, 0, 0, 0, id};
    view->OnExchangeActivity(body, sizeof(body));
  }
  std::unique_ptr<AllowListedHall> hall_;
  std::vector<plat::NullWebView*> views_;
};

TEST_F(ExchangeTest, TheDialogStandsInItsFrameAndAsksForTheActivitysPage) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1280, 800);
  Send(CMD_EXCHANGE_ACT);  // no activity yet: nothing opens
  EXPECT_FALSE(view->GetExchangeDlg());

  // Id 0 is no activity: the stored id keeps its starting value of -1.
  Announce(view, 0);
  EXPECT_EQ(view->GetExchangeActId(), -1);
  Announce(view, 7);
  EXPECT_EQ(view->GetExchangeActId(), 7);
  EXPECT_TRUE(view->GetExchangeButton()->IsShown());

  Send(CMD_EXCHANGE_ACT);
  CExchangeActDlg* dlg = view->GetExchangeDlg();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->IsWindowVisible());
  // Centred across the table: (1280 - 580) / 2 = 350.
  EXPECT_EQ(dlg->GetX(), 350);
  EXPECT_EQ(dlg->GetY(), 99);
  EXPECT_EQ(dlg->FrameBitmapsLoaded(), 4);
  const std::vector<uint32_t>& picture = dlg->Picture();
  ASSERT_EQ(picture.size(), size_t(580) * 460);
  // The picture is stored row by row with 580 pixels in each. The mask drops the top byte, so just
  // the colour is compared.
  auto at = [&](int x, int y) { return picture[size_t(y) * 580 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(2, 200), 0x9C640Cu);    // left frame
  EXPECT_EQ(at(577, 200), 0x9C640Cu);  // right frame
  EXPECT_EQ(at(300, 458), 0x9C640Cu);  // bottom frame
  EXPECT_EQ(at(300, 200), 0xFFFFFFu);  // the page's place
  int dark = 0;
  // Counts dark pixels in an area 62 wide and 13 high, as the exact shape of the letters depends
  // on the font.
  for (int y = 7; y < 20; ++y)
    for (int x = 8; x < 70; ++x) dark += (at(x, y) & 0xFF) < 0x30 && ((at(x, y) >> 8) & 0xFF) < 0x30;
  EXPECT_GT(dark, 20);  // the title's strokes

  // The view is made and asked for its page while messages are pumped, so neither exists yet when
  // Send returns.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !views_.empty() && !views_[0]->Requests().empty(); }));
  // An https page of an allowed host is signed (the hall is away here: an empty sign).
  EXPECT_EQ(views_[0]->Requests()[0].url,
            "https://act.qipingzhan.com/Activity/Index?activityId=7&_t=100000&uid=1001&sign=");

  // Over plain http the sign is never added.
  Send(CMD_EXCHANGE_ACT);
  ASSERT_FALSE(view->GetExchangeDlg());
  ASSERT_TRUE(plat::WritePrivateProfileString("SHARE", "ExchangeUrl", "http://act.qipingzhan.com/",
                                              app_->GetGameIniPath()));
  // The tick becomes the _t value of the address, so the second request carries 200000 where the
  // first had 100000.
  clock_.SetTick(200000);
  Send(CMD_EXCHANGE_ACT);
  // A new dialog makes a view of its own, so its request is found in views_[1].
  ASSERT_TRUE(plat::test::PumpUntil([&] { return views_.size() == 2 && !views_[1]->Requests().empty(); }));
  EXPECT_EQ(views_[1]->Requests()[0].url, "http://act.qipingzhan.com/Activity/Index?activityId=7&_t=200000");
}

TEST_F(ExchangeTest, TheButtonOpensClosesAndOpensAgain) {
  CMainGameView* view = Open(1280, 800);
  Announce(view, 3);
  Send(CMD_EXCHANGE_ACT);
  ASSERT_TRUE(view->GetExchangeDlg());
  Send(CMD_EXCHANGE_ACT);
  EXPECT_FALSE(view->GetExchangeDlg());
  Send(CMD_EXCHANGE_ACT);
  CExchangeActDlg* dlg = view->GetExchangeDlg();
  ASSERT_TRUE(dlg);

  // A press on the dialog's own face drags it, wherever the press lands but
  // on the close button or the page.
  EXPECT_EQ(dlg->OnNcHitTest(300, 10), CExchangeActDlg::Hit::kCaption);
  EXPECT_EQ(dlg->OnNcHitTest(300, 200), CExchangeActDlg::Hit::kCaption) << "no page shown yet";
  // The close button answers as a child, so a press there does not start a drag.
  EXPECT_EQ(dlg->OnNcHitTest(550, 10), CExchangeActDlg::Hit::kChild);
  // The dialog is 580 wide, so its last column is 579 and x 580 is already outside.
  EXPECT_EQ(dlg->OnNcHitTest(580, 10), CExchangeActDlg::Hit::kOutside);
  const int x0 = dlg->GetX(), y0 = dlg->GetY();
  // The cursor is set on screen along with the position in the message, because the drag follows
  // the cursor: from (2, 300) to (42, 280) is 40 right and 20 up.
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{x0 + 2, y0 + 300});
  plat::SendMessage(dlg->handle(), plat::WM_LBUTTONDOWN, 0, plat::SizeLParam(2, 300));
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{x0 + 42, y0 + 280});
  plat::SendMessage(dlg->handle(), plat::WM_MOUSEMOVE, 0, plat::SizeLParam(42, 280));
  EXPECT_EQ(dlg->GetX(), x0 + 40);
  EXPECT_EQ(dlg->GetY(), y0 - 20);
  // The release still counts as a last move: 45 - 2 = 43 and 290 - 300 = -10 from the starting
  // place.
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{x0 + 45, y0 + 290});
  plat::SendMessage(dlg->handle(), plat::WM_LBUTTONUP, 0, plat::SizeLParam(5, 310));
  EXPECT_EQ(dlg->GetX(), x0 + 43);
  EXPECT_EQ(dlg->GetY(), y0 - 10);
  EXPECT_TRUE(dlg->handle()) << "the release ends the drag, it is no click";
  // With the button up again, a far cursor move must leave the dialog where it is.
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{x0 + 200, y0 + 200});
  plat::SendMessage(dlg->handle(), plat::WM_MOUSEMOVE, 0, plat::SizeLParam(160, 210));
  EXPECT_EQ(dlg->GetX(), x0 + 43);

  // The dialog's own close button: the next press opens a new one at once.
  plat::SendMessage(dlg->handle(), plat::WM_LBUTTONUP, 0, plat::SizeLParam(550, 10));
  // The window is gone but the dialog object can still be asked. The next command must see the
  // empty handle and open a new dialog, not take this one for open.
  EXPECT_FALSE(dlg->handle());
  Send(CMD_EXCHANGE_ACT);
  ASSERT_TRUE(view->GetExchangeDlg());
  EXPECT_TRUE(view->GetExchangeDlg()->IsWindowVisible());

  // The page's member-close command closes it too.
  dlg = view->GetExchangeDlg();
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dlg->GetWebControl() != nullptr; }));
  // True means that the navigation is stopped. The dialog does not close within this call but once
  // messages are pumped, which the wait below allows for.
  bool cancelled = dlg->GetWebControl()->OnBeforeNavigate("qpzapp://memberclose/");
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !dlg->handle(); }));
}

// The exchange page on the browser engine, under an X server of the test's own.
class ExchangePageTest : public ExchangeTest {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ExchangeTest::SetUp();
    // An ASSERT that fails in the base's SetUp just returns from that function, so the failure
    // must be checked here before going on.
    if (HasFatalFailure()) return;
    // Takes out the recording view that the base fixture installed, so the dialog uses the real
    // page engine.
    CExchangeActDlg::SetDefaultViewFactory(nullptr);
    ASSERT_FALSE(SharedXDisplay().empty());
    ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
    const auto key = app_->GetAllowListKey();
    // Writes the list anew with two records in a row; the loopback address is needed because the
    // test's server runs there.
    ASSERT_TRUE(plat::WriteWholeFile(GetAdvertDomainFile(),
                                     EncodeAllowListRecord("qipingzhan.com", key) +
                                         EncodeAllowListRecord("127.0.0.1", key)));
  }
};

TEST_F(ExchangePageTest, ThePageShowsInTheDialogAndItsCloseLinkClosesIt) {
  // The page's blue is looked for inside the frame later, and the white link of 80 by 30 at its
  // top left corner is the target of the click at (30, 40).
  LoopbackHttpServer server(LoopbackHttpServer::Answer(
      200,
      "<html><head><meta charset=\"gbk\"><style>body{margin:0;background:#3080e0}"
      "a{display:block;width:80px;height:30px;background:#fff}</style></head>"
      "<body><a href=\"qpzapp://memberclose/\">关闭</a></body></html>"));
  ASSERT_TRUE(plat::WritePrivateProfileString("SHARE", "ExchangeUrl", ("http://" + server.Host() + "/").c_str(),
                                              app_->GetGameIniPath()));
  CMainGameView* view = Open(1280, 800);
  Announce(view, 7);
  Send(CMD_EXCHANGE_ACT);
  CExchangeActDlg* dlg = view->GetExchangeDlg();
  ASSERT_TRUE(dlg);
  // Loading on a real engine takes longer than the default wait allows for, hence the 30 seconds.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dlg->GetWebControl() && dlg->GetWebControl()->IsLoaded(); }, 30000));
  EXPECT_TRUE(dlg->GetWebControl()->view()->ShowsPages());
  // Compares just the beginning of the request line; rfind from position 0 matches nowhere else.
  EXPECT_EQ(server.RequestLines()[0].rfind("GET /Activity/Index?activityId=7&_t=", 0), 0u);
  // The page inside the dialog's frame.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return (dlg->Picture()[size_t(200) * 580 + 300] & 0xFFFFFF) == 0x3080E0; },
                                    30000));
  EXPECT_EQ(dlg->Picture()[size_t(200) * 580 + 2] & 0xFFFFFF, 0x9C640Cu);  // the left frame stays

  // The user clicks the page's close link.
  plat::SendMessage(dlg->handle(), plat::WM_MOUSEMOVE, 0, plat::SizeLParam(30, 40));
  plat::SendMessage(dlg->handle(), plat::WM_LBUTTONDOWN, 0, plat::SizeLParam(30, 40));
  plat::SendMessage(dlg->handle(), plat::WM_LBUTTONUP, 0, plat::SizeLParam(30, 40));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !dlg->handle(); }, 30000));
  // The close link is handled in the client, so the server still has the one request for the page.
  EXPECT_EQ(server.RequestLines().size(), 1u);
}

// The signed pages end to end: the client asks its hall for the user's sign
// (answered as the local hall answers, from another thread), the browser
// engine trusts the local page server's own certificate on loopback only,
// and the server checks the sign it receives.
std::array<uint8_t, 128> SignKey() {
  std::array<uint8_t, 128> k{};
  // A fixed key made by rule, so both servers and the hall's answer can use the same one. Values
  // wrap at a byte: index 51 gives 258, stored as 2.
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 5 + 3);
  return k;
}

// Plays the hall's part: it takes the sign request and answers from another thread, as a separate
// program's answer would not come within the call.
class SigningHallApp : public TestGameApp {
 public:
  // The answering threads use this object, so they must end before it is destroyed.
  ~SigningHallApp() override {
    for (std::thread& t : answers) t.join();
  }
  int signs_asked = 0;
  std::vector<std::thread> answers;

 protected:
  bool HallWindowExists() override { return true; }
  bool PostToHallWindow(plat::UINT message, plat::WPARAM, plat::LPARAM lParam) override {
    // Other messages are reported as delivered but get no answer and are not counted.
    if (message != kHallMsgSignRequest) return true;
    ++signs_asked;
    // The cookie comes with the request and goes back unchanged in the answer, which ties the two
    // together.
    const uint32_t cookie = static_cast<uint32_t>(lParam);
    // Read here, on the caller's thread, and passed by value, so the answering thread need not ask
    // the application for it.
    const int32_t user = GetMyUserId();
    answers.emplace_back([this, cookie, user] {
      // Starts as zeros, so the bytes behind the copied sign stay zero.
      HallSignAnswer answer{};
      answer.user_id = user;
      const std::string sign = StandInSign(SignKey(), user);
      std::memcpy(answer.sign, sign.data(), sign.size());
      answer.cookie = cookie;
      std::string bytes(sizeof answer, '\0');
      // The answer travels encoded; the connection gets the encoded bytes and their length, just
      // as a window message would carry them.
      EncodeHallData(sizeof answer, &answer, bytes.data());
      plat::COPYDATASTRUCT cds{kHallDataSignAnswer, static_cast<uint32_t>(bytes.size()), bytes.data()};
      GetHallConnection()->OnWaitTipCopyData(cds);
    });
    return true;
  }
};

class SignedPageTest : public ExchangeTest {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    // The engine must start with the certificate's variable already set, so an engine running from
    // an earlier test cannot be used.
    if (plat::PageEngineRunning()) GTEST_SKIP() << "the engine already runs in this process";
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    CExchangeActDlg::SetDefaultViewFactory(nullptr);
    // The key is taken before UseApp replaces the application, and then given to the new one, so
    // the allow list and the application agree.
    const std::array<uint8_t, 16> allow_key = app_->GetAllowListKey();
    ASSERT_EQ(UseApp<SigningHallApp>()->OpenHallLink(SignKey(), allow_key), 1);
    ASSERT_TRUE(plat::WriteWholeFile(GetAdvertDomainFile(),
                                     EncodeAllowListRecord("127.0.0.1", allow_key)));
    std::string error;
    // Both servers check with the key that the hall's answers are made with; another key would
    // make a correct sign fail.
    secure_.SetSignKey(SignKey());
    plain_.SetSignKey(SignKey());
    ASSERT_TRUE(secure_.StartTls(logs_.File("pages.pem"), &error)) << error;
    ASSERT_TRUE(plain_.Start());
    // Set after the TLS server started with the same file and before the engine starts. It is
    // optional because the path is known just in SetUp.
    certificate_.emplace("QP_LOCAL_PAGE_CERTIFICATE", logs_.File("pages.pem"));
    ASSERT_FALSE(SharedXDisplay().empty());
    ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  }
  // The cast holds because SetUp has put a SigningHallApp in place.
  SigningHallApp* App() { return static_cast<SigningHallApp*>(app_.get()); }
  // The exchange page of `base`, and the user's click on its link to his prizes.
  CExchangeActDlg* OpenAndFollowThePrizesLink(CMainGameView* view, const std::string& base, PageServer* pages) {
    EXPECT_TRUE(plat::WritePrivateProfileString("SHARE", "ExchangeUrl", base.c_str(), app_->GetGameIniPath()));
    Send(CMD_EXCHANGE_ACT);
    CExchangeActDlg* dlg = view->GetExchangeDlg();
    if (!dlg) return nullptr;
    EXPECT_TRUE(plat::test::PumpUntil([&] { return dlg->GetWebControl() && dlg->GetWebControl()->IsLoaded(); }, 30000));
    // A failed EXPECT does not end the function, so a missing control is caught here before it is
    // used.
    if (!dlg->GetWebControl()) return nullptr;
    // Counted before the click, so the wait ends with the link's own request and not with the
    // page's.
    const size_t asked = pages->Requests().size();
    dlg->GetWebControl()->ClickLinkByText("我的奖品");
    EXPECT_TRUE(plat::test::PumpUntil([&] { return pages->Requests().size() > asked; }, 30000));
    return dlg;
  }
  PageServer secure_, plain_;
  std::optional<ScopedEnv> certificate_;
};

TEST_F(SignedPageTest, TheSignReachesTheLocalPagesOverHttpsOnlyAndPassesTheirCheck) {
  app_->SeatPlayers(4, 0);
  CMainGameView* view = Open(1280, 800);
  Announce(view, 7);
  // Computed with the same key and user id as the hall's answer, so both must give the same text.
  const std::string sign = StandInSign(SignKey(), app_->GetMyUserId());

  ASSERT_TRUE(OpenAndFollowThePrizesLink(view, "https://" + secure_.Host() + "/", &secure_));
  std::vector<std::string> lines = secure_.Requests();
  ASSERT_EQ(lines.size(), 2u);
  // The space after the sign marks the end of the address, so nothing may follow the sign.
  EXPECT_EQ(lines[0].rfind("GET /Activity/Index?activityId=7&_t=100000&uid=1001&sign=" + sign + " ", 0), 0u)
      << lines[0];
  // The old command scheme's link on the secure page stays on https.
  EXPECT_EQ(lines[1], "GET /Activity/Mine?from=exchange&uid=1001&sign=" + sign + " HTTP/1.1");
  // The server takes the request down before it checks its sign.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return secure_.VerifiedSigns() >= 1; }, 30000));
  EXPECT_EQ(secure_.VerifiedSigns(), 1);
  // One request to the hall for each of the two signed addresses, the page and the link.
  EXPECT_EQ(App()->signs_asked, 2);

  // The same pages in the clear: no sign is asked for nor sent.
  Send(CMD_EXCHANGE_ACT);
  ASSERT_FALSE(view->GetExchangeDlg());
  clock_.SetTick(200000);
  ASSERT_TRUE(OpenAndFollowThePrizesLink(view, "http://" + plain_.Host() + "/", &plain_));
  lines = plain_.Requests();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "GET /Activity/Index?activityId=7&_t=200000 HTTP/1.1");
  EXPECT_EQ(lines[1], "GET /Activity/Mine?from=exchange HTTP/1.1");
  EXPECT_EQ(plain_.VerifiedSigns(), 0);
  // Still the two from the secure pages: over plain http the hall is not even asked.
  EXPECT_EQ(App()->signs_asked, 2);
}

// On screen the dialog stands where it was placed and follows a drag.
TEST(ExchangeOnScreen, TheDialogStandsAtItsPlaceAndADragMovesTheWindow) {
  plat::DisplayService display(plat::MakeDisplayBackend("null"));
  ASSERT_TRUE(display.Open());
  plat::SetDisplayService(&display);
  // Serve keeps the test's own thread busy until Stop, so the dialog's work runs on a second
  // thread.
  std::thread ui([&] {
    auto rect = [](plat::HWND h) {
      plat::RECT r{};
      EXPECT_TRUE(plat::GetWindowRect(h, &r));
      return std::array<int, 4>{r.left, r.top, r.right, r.bottom};
    };
    {
      // The inner block destroys the dialog while the display is still serving; Stop comes after
      // it.
      CExchangeActDlg dlg;
      // An ASSERT would leave the lambda without reaching Stop, and Serve would go on waiting; so
      // a failure is added and the code runs on.
      if (dlg.Create(1280, 800)) {
        dlg.ShowAndRedraw();
        // The right and bottom edges follow from the size: 350 + 580 = 930 and 99 + 460 = 559.
        EXPECT_EQ(rect(dlg.handle()), (std::array<int, 4>{350, 99, 930, 559}));
        plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{400, 105});
        plat::SendMessage(dlg.handle(), plat::WM_LBUTTONDOWN, 0, plat::SizeLParam(50, 6));
        plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{300, 205});
        // The position is relative to the window's corner at (350, 99), so a cursor at (300, 205)
        // gives (-50, 106), left of the window.
        plat::SendMessage(dlg.handle(), plat::WM_MOUSEMOVE, 0, plat::SizeLParam(-50, 106));
        plat::SendMessage(dlg.handle(), plat::WM_LBUTTONUP, 0, plat::SizeLParam(-50, 106));
        // The cursor went 100 left and 100 down, and so did the window. The release came at the
        // same point and adds nothing.
        EXPECT_EQ(rect(dlg.handle()), (std::array<int, 4>{250, 199, 830, 659}));
      } else {
        ADD_FAILURE() << "no dialog";
      }
    }
    display.Stop();
  });
  display.Serve();
  // The thread uses the display and must end first; after that the global pointer is cleared,
  // before the display itself goes out of scope.
  ui.join();
  plat::SetDisplayService(nullptr);
}

}  // namespace
