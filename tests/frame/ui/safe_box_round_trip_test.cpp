// The safe box's moves against the local server: the application seated at
// a silver table, the panels on the test engine and the real connection.
// Silver goes into the safe box and comes back out behind the keypad.
#include <optional>
#include <memory>

#include "process_scopes.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/ui/safe_box/combo_input.h"
#include "frame/ui/safe_box/deposit_move_dlgs.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/safe_box/num_key_pad_dlg.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "platform/files/files.h"
#include "safe_box_test_env.h"
#include "socket_pump.h"
#include "tests/frame/core/local_server_app.h"
#include "tests/frame/core/local_server_process.h"
#include "tests/frame/core/record_bytes.h"

namespace {

constexpr int kUser = 501;
constexpr int kRoom = 301;
constexpr const char* kPassword = "2468013579";

using SeatedApp = frame_test::LocalServerApp<>;

// Runs the real application against a local server process, while message boxes still land in the
// base's boxes_. SetUp reaches the panels only after the hall data is taken in, the game is
// entered and the safe box is on offer.
class SafeBoxRoundTrip : public SafeBoxUiTest {
 protected:
  void SetUp() override {
    // The base constructor has already installed the fake safe_; without this line its fields
    // would answer the moves and nothing would reach the server.
    SetSafeBoxServices(nullptr);  // the application's, over the connection
    folder_.emplace(dir_.path());
    plat::SetSystemFolder(dir_.path());
    server_ = std::make_unique<frame_test::LocalServerProcess>(frame_test::LocalServerProcess::Playing{
        std::string("[robots]\nJoinMs=600000\n[safebox]\nStartBalance=5000\nPassword=") + kPassword + "\n"});
    ASSERT_NE(server_->port(), 0);
    app_ = std::make_unique<SeatedApp>(server_->secrets(), kUser, server_->port());
    ASSERT_TRUE(app_->InitInstance());
    RecordBytes room(444);
    room.Word(0, kRoom).Word(16, 0x4).Word(292, 0x1000000).Text(20, "新手房").Text(212, "本机");
    RecordBytes table(176);
    table.Word(0, 0).Word(8, 1);
    // The records are joined without separators, 444 + 176 + 320 = 940 bytes, so a changed size in
    // one shifts those behind it.
    std::string data = room.Str() + table.Str() +
                       RecordBytes(320).Word(0, kUser).Text(20, "测试者").Word(80, 1000).Word(144, 0).Str();
    ASSERT_EQ(app_->InitGameFromHallData(data.data(), data.size()), 1);
    ASSERT_EQ(app_->EnterGame(), 1);
    ASSERT_EQ(app_->CanOfferSafeBox(), 1);
    StartEngine(1024, 768);
    bar_ = Add<InputBar>();
  }
  void TearDown() override {
    // Roughly the reverse of SetUp: the engine with its panels, then the application, then the
    // server it talks to. This also runs when an assertion ends SetUp early, so any of these may
    // still be empty, which reset() accepts.
    core_.reset();
    app_.reset();
    server_.reset();
    folder_.reset();
    plat::SetSystemFolder("");
  }
  // Optional so that the scope can begin in SetUp and end at a chosen point in TearDown.
  std::optional<qp_test::ProgramFolderScope> folder_;
  std::unique_ptr<frame_test::LocalServerProcess> server_;
  std::unique_ptr<SeatedApp> app_;
  InputBar* bar_ = nullptr;
};

TEST_F(SafeBoxRoundTrip, SilverGoesInAndComesOutBehindTheKeypad) {
  bar_->OpenSafeBox();
  SafeBoxDlg* box = bar_->GetSafeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetBalance(), 5000);

  // Deposit 300 through the save dialog and its confirmation.
  EngineEvent save{box->GetID(), CMD_SAFE_BOX_SAVE, 0, 0};
  box->OnEvent(&save);
  SaveDepositDlg* in = box->GetSaveDialog();
  ASSERT_NE(in, nullptr);
  in->GetAmountBox()->SetText("300");
  EngineEvent ok{in->GetID(), CMD_SAVE_OK, 0, 0};
  in->OnEvent(&ok);
  ASSERT_EQ(boxes_.box_ok.code, CMD_SAVE_CONFIRMED);
  // The box was only logged, so handing its stored OK event back to the dialog stands for the
  // user's press. Only then does the deposit run: 5000 + 300 = 5300.
  in->OnEvent(&boxes_.box_ok);
  EXPECT_EQ(boxes_.boxes.back(), "银子已经存入保险箱！");
  EXPECT_EQ(box->GetBalance(), 5300);

  // Take 800: the server asks for the password; the keypad answers.
  EngineEvent take{box->GetID(), CMD_SAFE_BOX_TAKE, 0, 0};
  box->OnEvent(&take);
  TakeDepositDlg* out = box->GetTakeDialog();
  ASSERT_NE(out, nullptr);
  out->GetAmountBox()->SetText("800");
  EngineEvent take_ok{out->GetID(), CMD_TAKE_OK, 0, 0};
  // Each call presses the take dialog's OK again, so every try starts a new take and brings the
  // keypad up anew.
  auto type_and_ok = [&](const std::string& digits) {
    out->OnEvent(&take_ok);
    NumKeyPadDlg* pad = bar_->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->IsShown());
    // The digits on the keys are shuffled and the event carries the key's index, not its digit. If
    // key 3 shows 7, typing '7' sends 3.
    for (char c : digits)
      for (int k = 0; k < 10; ++k)
        if (pad->GetKeyDigits()[static_cast<size_t>(k)] == c - '0') {
          EngineEvent e{pad->GetID(), CMD_KEYPAD_DIGIT, static_cast<uintptr_t>(k), 0};
          pad->OnEvent(&e);
        }
    EngineEvent e{pad->GetID(), CMD_KEYPAD_OK, 0, 0};
    pad->OnEvent(&e);
  };
  type_and_ok("11112222");
  EXPECT_NE(boxes_.boxes.back().find("密码"), std::string::npos) << boxes_.boxes.back();
  EXPECT_EQ(box->GetBalance(), 5300) << "a wrong password moves nothing";

  type_and_ok(kPassword);
  EXPECT_EQ(boxes_.boxes.back(), "银子已经成功划入 九鸦翎");
  EXPECT_EQ(box->GetBalance(), 4500);
  // 800 was tried twice but stands once in the history.
  EXPECT_EQ(out->GetHistory(), std::vector<int32_t>{800});
}

}  // namespace
