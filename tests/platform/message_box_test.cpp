#include "platform/display/message_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "pump_until.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetMessageBoxPresenter(nullptr); }
};

TEST_F(MessageBoxTest, AnsweredAtOnceReturnsTheAnswer) {
  plat::MessageBoxRequest seen;
  plat::SetMessageBoxPresenter([&](const plat::MessageBoxRequest& r, std::function<void(int)> answer) {
    seen = r;
    answer(plat::IDNO);
    answer(plat::IDYES);  // a second answer is ignored
  });
  EXPECT_EQ(plat::MessageBox(7, "text", "caption", plat::MB_YESNO | plat::MB_ICONQUESTION), plat::IDNO);
  EXPECT_EQ(seen.owner, 7u);
  EXPECT_EQ(seen.text, "text");
  EXPECT_EQ(seen.caption, "caption");
  EXPECT_EQ(seen.type, plat::MB_YESNO | plat::MB_ICONQUESTION);
}

TEST_F(MessageBoxTest, TimersKeepFiringWhileTheBoxIsOpen) {
  std::thread answerer;
  std::atomic<int> fires{0};
  // Answered once the timer fired a few times behind the open box (or, when it
  // never does, once the wait gives up).
  plat::SetMessageBoxPresenter([&](const plat::MessageBoxRequest&, std::function<void(int)> answer) {
    answerer = std::thread([answer, &fires] {
      qp_test::WaitUntil([&] { return fires >= 4; }, qp_test::milliseconds(10000));
      answer(plat::IDYES);
    });
  });
  auto id = plat::SetTimer(0, 0, 5, [&](plat::HWND, plat::UINT, std::uintptr_t, std::uint32_t) { ++fires; });
  int result = plat::MessageBox(0, "t", "c", plat::MB_YESNO);
  plat::KillTimer(0, id);
  answerer.join();
  EXPECT_EQ(result, plat::IDYES);
  EXPECT_GE(fires, 4);
}

TEST_F(MessageBoxTest, QuitEndsTheWaitAndIsPostedAgain) {
  std::function<void(int)> later;
  plat::SetMessageBoxPresenter(
      [&](const plat::MessageBoxRequest&, std::function<void(int)> answer) { later = answer; });
  auto id = plat::SetTimer(0, 0, 5, [](plat::HWND, plat::UINT, std::uintptr_t, std::uint32_t) {
    plat::PostQuitMessage(3);
  });
  EXPECT_EQ(plat::MessageBox(0, "t", "c", plat::MB_OK), 0);
  plat::KillTimer(0, id);
  plat::Msg m;
  EXPECT_EQ(plat::GetMessage(m), 0);  // the quit reaches the outer loop
  EXPECT_EQ(m.wParam, 3u);
  later(plat::IDOK);  // an answer after the wait ended touches nothing freed
}

TEST(MessageBoxButtons, SetsAndEscapeAnswers) {
  struct { plat::UINT type; int count; int first; int escape; } cases[] = {
      {plat::MB_OK, 1, plat::IDOK, plat::IDOK},
      {plat::MB_OKCANCEL | plat::MB_ICONSTOP, 2, plat::IDOK, plat::IDCANCEL},
      {plat::MB_YESNO, 2, plat::IDYES, 0},
      {plat::MB_YESNOCANCEL, 3, plat::IDYES, plat::IDCANCEL},
      {plat::MB_RETRYCANCEL, 2, plat::IDRETRY, plat::IDCANCEL},
      {plat::MB_ABORTRETRYIGNORE, 3, plat::IDABORT, 0},
  };
  for (const auto& c : cases) {
    auto b = plat::ButtonsFor(c.type);
    EXPECT_EQ(b.count, c.count) << c.type;
    EXPECT_EQ(b.ids[0], c.first) << c.type;
    EXPECT_EQ(b.escape, c.escape) << c.type;
  }
}

TEST_F(MessageBoxTest, WithoutADisplayTheDefaultBoxAnswersZero) {
  // A desktop helper on the path, as on a desktop that has one: it cannot
  // show a box here either, and whatever it says is no answer.
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("zenity"), "#!/bin/sh\necho ran >> \"$0.ran\"\nexit 1\n"));
  ASSERT_EQ(chmod(dir.File("zenity").c_str(), 0700), 0);
  const char* path = std::getenv("PATH");
  ScopedEnv helpers("PATH", dir.path() + ":" + (path ? path : "/usr/bin:/bin"));
  ScopedEnv x("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  for (plat::UINT type : {plat::MB_OK, plat::MB_OKCANCEL, plat::MB_YESNO}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(plat::MessageBox(0, "\xB4\xED\xCE\xF3", "t", type), 0);
  }
}

}  // namespace
