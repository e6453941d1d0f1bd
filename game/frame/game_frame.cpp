#include "game/frame/game_frame.h"

#include <cstdio>
#include <iterator>

#include "engine/core/resources/engine_files.h"
#include "engine/core/resources/resource_pack.h"
#include "frame/ui/board/frame_commands.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "frame/core/app/frame_records.h"
#include "game/frame/game_system_bar_layer.h"
#include "game/frame/guide_board_hooks.h"
#include "game/view/main_game_view.h"

namespace {

ImageDesc Lookup(EngineObject* o, const char* name) {
  ImageDesc d;
  o->GetImageDesc(&d, name, 0);
  return d;
}

}  // namespace

CGameFrame::CGameFrame() = default;

CGameFrame::~CGameFrame() = default;

void CGameFrame::LoadResourcePacks() {
  // A pack that cannot be read leaves its pictures missing; each lookup says
  // so in the log, and the user is told which file it is.
  damaged_packs_.clear();
  table_unusable_ = false;
  for (size_t i = 0; i < std::size(kResourcePacks); ++i) {
    const char* pack = kResourcePacks[i];
    const std::string path = MakeAppPath(pack);
    LoadResourcePack(path.c_str());
    const std::string problem = CheckResourcePack(path);
    if (problem.empty()) continue;
    damaged_packs_ += std::string(pack) + problem + "\n";
    // frame.qzr and common.qzr: without them the table has no buttons, not
    // even the title bar's close.
    if (i < 2) table_unusable_ = true;
  }
}

std::string CGameFrame::CheckResourcePack(const std::string& path) {
  if (!plat::FileExists(path)) return " 缺失";
  return ResourcePackFile(path).IsOpen() ? std::string() : " 损坏";
}

void CGameFrame::TellDamagedPacks() {
  if (damaged_packs_.empty()) return;
  // Short lines: the engine's box is narrow, and a file's name should not wrap.
  std::string text = "游戏文件有误：\n" + damaged_packs_ + "请重新安装游戏。\n";
  std::fprintf(stderr, "wvbn: %s\n", plat::GbkToUtf8(text).c_str());
  // The engine's own box, which needs no picture of any pack; when the table
  // cannot be used its OK closes the window, which has no other way left.
  EngineEvent ok{};
  if (table_unusable_) {
    text += "按确定关闭游戏。";
    ok = {GetID(), CMD_FRAME_CLOSE, 0, 0};
  }
  ShowSystemMessage(text.c_str(), &ok, nullptr, -1);
}

void CGameFrame::CreateDecoration() {
  const int32_t back_width = GetScreenWidth(), back_height = GetScreenHeight();
  const ImageDesc pattern = Lookup(this, "TablePatten");
  if (pattern.image && pattern.width > 0 && pattern.height > 0)
    for (int32_t x = 0; x < back_width; x += pattern.width)
      for (int32_t y = 0; y < back_height; y += pattern.height)
        DrawToBackground(&pattern, x, y, pattern.width, pattern.height, 0);
  if (Board* table = GameFrameBoard::GetTableBoard()) {
    Rect r{};
    table->GetRect(&r);
    const int32_t L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
    const ImageDesc logo = Lookup(this, "logo");
    if (logo.image)
      DrawToBackground(&logo, L + W / 2 - logo.width / 2, T + 3 * H / 7 - logo.height / 2, logo.width, logo.height,
                       0);
    const ImageDesc lt = Lookup(this, "TableCornerLT"), rt = Lookup(this, "TableCornerRT");
    const ImageDesc lb = Lookup(this, "TableCornerLB"), rb = Lookup(this, "TableCornerRB");
    if (lt.image) DrawToBackground(&lt, L, T, lt.width, lt.height, 0);
    if (rt.image) DrawToBackground(&rt, L + W - rt.width, T, rt.width, rt.height, 0);
    if (lb.image) DrawToBackground(&lb, L, T + H - lb.height, lb.width, lb.height, 0);
    if (rb.image) DrawToBackground(&rb, L + W - rb.width, T + H - rb.height, rb.width, rb.height, 0);
  }
  CreateFrameTop();
  CreateFrameLeft();
  CreateFrameRight();
  CreateFrameBottom();
  CreateSplitterBack();
}

Board* CGameFrame::NewSystemBarLayer() { return new GameSystemBarLayer; }

Board* CGameFrame::NewTableView() { return new CMainGameView; }

void CGameFrame::CreateChildBoards() {
  SetSubSystemBoard(NewSystemBarLayer());
  int width = GetSidePanelWidth();
  SetSidePanelWidth(width);
  width = GetSidePanelWidth();
  SetSidePanelOpenWidth(width);
  SetMainGameBoard(NewTableView());
  TellDamagedPacks();
}

int CGameFrame::OnEvent(const EngineEvent* event) {
  if (!event || event->code != CMD_TOGGLE_GUIDE) return GameFrameBoard::OnEvent(event);
  GameObject* guide = FindObjectByName("GameGuideBoard");
  if (auto* hooks = dynamic_cast<GuideBoardHooks*>(guide)) {
    if (guide->IsShown())
      hooks->Close();
    else
      hooks->ShowNextPage();
  }
  return 0;
}

void CGameFrame::ShowEliminationRound() { GameFrameBoard::OnGameStart(); }

