/*
 * Runs the side panel inside a started engine and lets a test read back what it did. The fixture
 * installs its recording services before an engine starts; Start then builds the board, whose
 * child creation makes the layer, and Send hands events straight to that layer. Answers come from
 * public fields a test can change at run time, while chat texts collect in sent and other effects
 * in calls. Layer and View go through frame_, so Start has to run before them.
 */
#pragma once
// The side panel on a whole engine over the default skin: a frame board that
// makes the real side-panel layer, and side-panel services that answer from
// fields and record the chat requests.
#include <map>
#include <string>
#include <vector>

#include "engine/objects/richtext/rich_text_link.h"
#include "frame/ui/chat/chat_box.h"
#include "frame/ui/chat/chat_rich_text.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "frame/ui/side_panel/system_bar_layer.h"
#include "tests/frame/ui/frame_ui_test_env.h"

class RecordingSidePanel : public SidePanelServices {
 public:
  int IsRandomTableRoom() override { return random_tables; }
  int GetTableNo() override { return table_no; }
  std::string GetRoomName() override { return "新手房"; }
  std::string GetLocationName() override { return "九鸦翎-银子区"; }
  int GetMyUserId() override { return me; }
  int GetGameId() override { return game_id; }
  int GetChairCount() override { return chairs; }
  // Having the key makes a member; the mapped value is not looked at, so members[8] = 0 still
  // counts user 8.
  int IsMemberUser(int user) override { return members.count(user) ? 1 : 0; }
  int IsEmphasisedUser(int user) override { return emphasised.count(user) ? 1 : 0; }
  // The count comes first because names[user] alone would insert an empty entry for an unknown
  // user.
  std::string GetUserName(int user) override { return names.count(user) ? names[user] : std::string(); }
  std::string GetUserDisplayName(int user) override { return GetUserName(user); }
  std::string GetGameShortName() override { return "wvbn"; }
  std::string GetTempDir() override { return temp_dir; }
  std::string GetReplayDir() override { return replay_dir; }
  int CanOfferSafeBox() override { return safe_box; }
  void ClearScoreHistory() override { calls.push_back("ClearScoreHistory"); }
  int GetAuxValue(const char*) override { return filter; }
  int SendChat(const std::string& text) override {
    sent.push_back(text);
    return 1;
  }
  void StartNoticeDownload() override { calls.push_back("NoticeDownload"); }
  std::string GetComplaintBaseUrl() override { return complaint_base; }
  bool OpenFolder(const std::string& path) override {
    calls.push_back("Folder " + path);
    return true;
  }
  // The attempt is recorded in both modes. With really_save false it reports success without
  // writing; otherwise the base class does the saving and its result is returned.
  bool SaveScreenJpeg(EngineObject* from, const std::string& path, int quality) override {
    calls.push_back("Jpeg " + path + " " + std::to_string(quality));
    return really_save ? SidePanelServices::SaveScreenJpeg(from, path, quality) : true;
  }

  bool really_save = false;
  int random_tables = 0, table_no = 0, me = 7, game_id = 21264, chairs = 4, safe_box = 0, filter = 0;
  std::map<int, int> members, emphasised;
  std::map<int, std::string> names{{7, "自己"}, {8, "老王"}, {9, "阿三"}};
  std::string temp_dir, replay_dir;
  std::string complaint_base = "http://www.example.com/";
  std::vector<std::string> calls;
  std::vector<std::string> sent;
};

// A frame board whose side panel is the real layer.
class SidePanelFrame : public GameFrameBoard {
 public:
  void CreateChildBoards() override {
    layer = new SystemBarLayer;
    SetSubSystemBoard(layer);
    SetSidePanelWidth(GetSidePanelWidth());
    SetSidePanelOpenWidth(GetSidePanelWidth());
  }
  SystemBarLayer* layer = nullptr;
};

class SidePanelTest : public FrameUiTest {
 protected:
  SidePanelTest() {
    panel_.temp_dir = temp_.path() + "temp/";
    (void)plat::CreateDirectoryTree(panel_.temp_dir);
    SetSidePanelServices(&panel_);
  }
  ~SidePanelTest() override {
    // The engine goes down while the services are still installed. The pointer is cleared next,
    // because panel_ is a member and dies right after this body.
    core_.reset();
    SetSidePanelServices(nullptr);
  }
  SidePanelFrame* Start(int w = 1100, int h = 700) {
    services_.work_area = plat::RECT{0, 0, w, h};
    StartEngine(w, h);
    frame_ = StartBoard<SidePanelFrame>();
    return frame_;
  }
  SystemBarLayer* Layer() { return frame_->layer; }
  ChatRichText* View() { return Layer()->GetChatView(); }
  // What the view shows: characters as bytes, objects as "[]", line feeds.
  static std::string Shown(ChatRichText* view) {
    std::string out;
    for (RichTextCell* c = view ? view->FirstCell() : nullptr; c; c = c->next) {
      // Tested first, so a line feed cell adds one "\n" whatever its content holds.
      if (c->flags & CELL_LINE_FEED) {
        out += '\n';
      } else if (c->IsObject()) {
        out += "[]";
      } else {
        out += static_cast<char>(c->content[0]);
        if (c->flags & CELL_DOUBLE_BYTE) out += static_cast<char>(c->content[1]);
      }
    }
    return out;
  }
  static int Links(ChatRichText* view) {
    int n = 0;
    // Counts start flags, not linked characters: a link of five cells with one start flag adds 1.
    // A null view gives 0.
    for (RichTextCell* c = view ? view->FirstCell() : nullptr; c; c = c->next) n += (c->flags & CELL_LINK_START) != 0;
    return n;
  }
  void Send(uint32_t code, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    // The target id stays 0 because OnEvent is called directly, without a lookup by id.
    const EngineEvent e{0, code, p1, p2};
    Layer()->OnEvent(&e);
  }

  TempDir temp_;
  RecordingSidePanel panel_;
  SidePanelFrame* frame_ = nullptr;
};
