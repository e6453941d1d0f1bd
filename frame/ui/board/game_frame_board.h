#pragma once
// The frame's main board, the engine's root object inside the main window.
// It draws the window frame itself (title bar with icon, title and six
// buttons, left, right and bottom edges, the table pattern behind it all),
// owns the table board ("MainGame") on the left and the side-panel layer
// ("SubSystem") on the right with the splitter between them, lays them out
// for the window's size, moves, sizes, minimises and closes the main window,
// runs the leave checks and opens the frame's boxes and notices. The game
// derives its frame board from it.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/util/command_table.h"
#include "engine/objects/board.h"
#include "frame/core/app/frame_board_hooks.h"
#include "frame/core/connect/frame_board_notify_hooks.h"

class Button;
class Canvas;
class DeferredMessageObject;
class ImageNumberObject;
class ImageTextObject;
class RichTextView;
class Picture;
class SplitterBar;
struct PlayerRecord;

// What the advert bar's web page does while the frame lays itself out: the
// page is a window of its own, hidden for the layout and shown again.
class LayoutPageHost {
 public:
  virtual ~LayoutPageHost() = default;
  virtual int IsPageShown() = 0;
  virtual void HidePage() = 0;
  virtual void ShowPage() = 0;
};

class GameFrameBoard : public Board, public FrameBoardHooks, public FrameBoardNotifyHooks {
 public:
  static constexpr const char* kObjectName = "GameFrame";
  static constexpr size_t kMatchResultSize = 172;
  static constexpr int kForcedExitWaitMs = 30000;

  GameFrameBoard();
  ~GameFrameBoard() override;
  // The one frame board of the process, or null.
  static GameFrameBoard* Instance();

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  // The commands OnEvent keeps to the frame, by code.
  static std::span<const CommandRow<GameFrameBoard>> OwnCommands();
  void OnLayout() override;
  // The start hook: the table board's, the side panel's, then the table entry.
  void OnBoardHook() override;

  // Creation steps.
  virtual void InitMetrics();
  virtual void LoadResourcePacks() {}
  virtual void CreateDecoration();
  virtual void CreateFrameTop();
  virtual void CreateFrameLeft();
  virtual void CreateFrameRight();
  virtual void CreateFrameBottom();
  virtual void CreateSplitterBack();
  virtual void CreateFrameParts();
  // The game makes the table board and the side-panel layer here.
  virtual void CreateChildBoards() {}
  // Each is named and registered through this board, which runs its OnCreate.
  virtual void SetMainGameBoard(Board* board);
  virtual void SetSubSystemBoard(Board* layer);
  virtual int GetSidePanelWidth();

  // Entry replies and match states (the match display).
  void OnEnterWaiting() override;
  void OnEnterPlaying() override;
  void OnEnterWithState() override;
  void OnMatchSignedUp() override;
  void OnMatchNotSignedUp() override;
  void OnMatchWashout() override;
  void OnMatchEnded() override;
  void OnMatchLate() override;
  void OnMatchSystemCancel() override;
  void OnMatchSelfCancel() override;
  void OnMatchWaitSignUpCheck() override;
  void OnMatchSystemRejected() override;
  void OnMatchAlreadyStarted() override;
  void OnSignUpConfirmed() override;
  void OnMatchQuitConfirmed() override;
  // A game of the table begins (the table's result record was taken).
  void OnEliminationTurnStart() override { OnGameStart(); }
  void OnMatchBegin(const void* body, size_t size) override;
  void OnMatchCancelled() override { OnMatchSystemCancel(); }
  void QueueMatchEnd(const void* body, size_t size) override;
  void QueueMatchResult(const void* body, size_t size) override;
  void ShowTablesLeft(const void* body, size_t size) override;
  void OnNotify211241(const void* body, size_t size) override { OnPlayerDetailNotice(body, size); }

  // Leaving and pages.
  virtual void ConfirmLeave();
  virtual void LeaveTable();
  // The link is given up: the program goes without a leave request, so the
  // server keeps the chair for the user as after a crash.
  virtual void LeaveAsADrop();
  virtual void OpenShop(int clothes_id);
  virtual void OnDetailUserCommand(int /*user_id*/) {}
  virtual void SignUpMatch();
  virtual void GiveUpMatch();
  virtual void ShowPlayerDetail(int user_id, int x, int y);
  virtual void HidePlayerDetail(int user_id);

  // The main window.
  virtual void ToggleFitWindow();
  virtual void MinimizeWindow();
  virtual void DragWindow();
  virtual void BeginWindowDrag(int x, int y);
  virtual void EndWindowDrag();
  virtual void OpenSettings();
  virtual void OpenHelp() {}
  virtual void OpenShopViaHall();
  virtual int GetNormalWindowWidth();
  virtual int GetNormalWindowHeight() { return 600; }
  virtual void PlaceDetailNearPoint(int user_id, int x, int y);

  // Boxes, notices and markers.
  virtual void SetAutoPlayMarker(int on);
  // The events are copied (null: none); `seconds` is the countdown (0: none).
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                      int style, const char* face) override;
  // OK leaves the table, Cancel closes the main window.
  void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) override;
  // The notice of a link that does not answer: OK, the close button and the
  // countdown's end leave as a drop; taken back, it goes and sends nothing.
  void ShowLinkLostBox(const std::string& text, int seconds, int style, const char* face) override;
  void TakeBackLinkLostBox() override;
  // As the notice box; OK also opens the link.
  void ShowTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                   const char* face, const char* ok_image, const char* cancel_image) override;
  // The match result record and its length (what is missing reads as 0).
  virtual void ShowMatchResult(const void* record, size_t length);
  virtual void OnMatchEnd(const void* record, size_t length);
  virtual void CloseMatchResult();
  virtual void RequestForDetailUser();
  virtual void DrawPlayerDetail(const PlayerRecord& player);
  virtual void ShowSystemBoard(const std::string& text, uint32_t colour, int font_size);
  virtual void OnGameStart();
  virtual void TickMatchCountdown();

  // ---- Match display and waiting panel
  virtual void ShowMatchWelcome();
  // Kind 1 arranging tables, 3 counting ranks, 4 waiting for the final.
  void ShowMatchWaiting(int kind, int unused = 0);
  void HideMatchWaiting();
  void HideSignUpPanel();
  void ShowMatchAnimation(const char* image);
  void HideMatchAnimation();
  void StartMatchCountdown();
  void StopMatchCountdown();
  // The countdown's text for `seconds` left.
  static std::string CountdownText(int32_t seconds);

  // ---- Player detail board
  // A detail record and its length; a short one is refused (0), else 1.
  virtual int DrawMatchPlayerDetail(const void* record, size_t length);
  virtual void PlaceDetailByUserList(int user_id, int pinned);
  virtual void RefreshPlayerDetail();
  virtual void OnPlayerDetailNotice(const void* record, size_t length);
  void RefreshPlayerDetailOf(int user_id) override;
  void ShowHallPlayerDetail(const PlayerRecord& player) override;
  // The detail's rates: 100% / 0.00% without games.
  static std::string WinRateText(int32_t won, int32_t lost, int32_t drawn);
  static std::string LossRateText(int32_t disconnections, int64_t games);

  // Player and table changes passed to the table board and the side panel.
  void ForwardTableAssigned() override;
  virtual void ForwardPlayerEntered(PlayerRecord* player);
  virtual void ForwardPlayerLeft(PlayerRecord* player);
  void ForwardLookerOnEntered(PlayerRecord* player) override;
  // Then empties the record, which takes the looker-on out of the model.
  virtual void ForwardLookerOnLeft(PlayerRecord* player);
  void ForwardTableChanged() override;
  void ForwardSilverChanged(const void* record) override;
  void ForwardRecharge(const void* record) override;
  void ForwardChairRecords(const void* record) override;
  // Another player asks to leave: the body of the notification (user id at
  // 0, the reason from byte 20), read within `length`.
  virtual void ShowQuitReply(const void* body, size_t length);
  virtual void NotifyTableBoardReplayDone();

  // The notification handlers' and the frame window's calls; the records
  // they pass are copies of the model's.
  void ForwardPlayerEntered(const PlayerRecord& player) override;
  void ForwardPlayerLeft(const PlayerRecord& player) override;
  void ForwardLookerOnLeft(const PlayerRecord& player) override;
  void ShowQuitReplyBox(const void* body, size_t size) override { ShowQuitReply(body, size); }
  void ShowSystemText(const std::string& text, uint32_t colour, int size) override {
    ShowSystemBoard(text, colour, size);
  }
  bool RunLeaveChecks() override {
    ConfirmLeave();
    return true;
  }

  void ShowQuitBoard() override;
  void ShowForcedExitRequest() override;
  void ShowUserDetails(int user_id, int hide);
  int UpdateFillsWorkArea();
  // Slides the board in at the bottom-right corner; nothing for null.
  void ShowCornerNotice(GameObject* board);
  // The resource name of a character's portrait (size type 1: 32 x 32,
  // 2: 48 x 48, else 135 x 270), loaded on demand, falling back to
  // character 0; empty when there is none.
  std::string LoadPortraitImage(int character_id, int size_type);

  // The table board's rectangle (the surface without one), the side panel's.
  Rect GetTableRect();
  Rect GetSystemBarRect();
  Board* GetTableBoard() override { return table_board_; }
  Board* GetSystemBarLayer() override { return system_bar_layer_; }
  void SetSidePanelWidth(int width) { side_panel_width_ = width; }
  void SetSidePanelOpenWidth(int width) { side_panel_open_width_ = width; }
  int GetSidePanelWidthField() const { return side_panel_width_; }
  int GetSidePanelOpenWidth() const { return side_panel_open_width_; }
  void SetLayoutPageHost(LayoutPageHost* host) { page_host_ = host; }

  int GetFitMode() const { return fit_mode_; }
  int FillsWorkArea() const { return fills_work_area_; }
  int GetNormalX() const { return normal_x_; }
  int GetNormalY() const { return normal_y_; }
  int GetDragX() const { return drag_x_; }
  int GetDragY() const { return drag_y_; }
  int GetTopHeight() const { return top_height_; }
  Canvas* GetFrameTop() { return frame_top_; }
  Canvas* GetFrameLeft() { return frame_left_; }
  Canvas* GetFrameRight() { return frame_right_; }
  Canvas* GetFrameBottom() { return frame_bottom_; }
  Canvas* GetTitleCanvas() { return title_canvas_; }
  Button* GetCloseButton() { return close_button_; }
  Button* GetFitButton() { return fit_button_; }
  Button* GetMinButton() { return min_button_; }
  Button* GetSettingsButton() { return settings_button_; }
  Button* GetHelpButton() { return help_button_; }
  Button* GetShopButton() { return shop_button_; }
  SplitterBar* GetSplitterBar() { return splitter_bar_; }
  Picture* GetAutoPlayMarker() { return auto_play_marker_; }
  Canvas* GetSystemBoardCanvas() { return system_board_; }
  Canvas* GetQuitBoard() { return quit_board_; }
  GameObject* GetQuitRequestBox();
  DeferredMessageObject* GetDeferredMessages() { return deferred_messages_; }
  Picture* GetWaitingPicture() { return waiting_picture_; }
  uint8_t* MatchResultRecord() { return match_result_record_; }
  // The match display's objects, null until made.
  Button* GetSignUpButton() { return sign_up_button_; }
  Button* GetGiveUpButton() { return give_up_button_; }
  ImageTextObject* GetSignUpFeeText() { return sign_up_fee_text_; }
  ImageTextObject* GetCountdownText() { return countdown_text_; }
  ImageTextObject* GetWashTurnText() { return wash_turn_text_; }
  ImageTextObject* GetRestTableText() { return rest_table_text_; }
  Picture* GetMatchAnimation() { return match_animation_; }
  Canvas* GetMatchResultDialog() { return match_result_dialog_; }
  Canvas* GetMatchResultShade() { return match_result_shade_; }
  RichTextView* GetMatchResultText() { return match_result_text_; }
  uint32_t GetCountdownAction() const { return countdown_action_; }
  ActionGroupId GetMatchActionGroup() const { return match_action_group_; }
  // The last texts the match display wrote into its image texts.
  const std::string& GetCountdownShown() const { return countdown_shown_; }
  const std::string& GetFeeShown() const { return fee_shown_; }
  const std::string& GetRestTablesShown() const { return rest_tables_shown_; }
  const std::string& GetWashTurnShown() const { return wash_turn_shown_; }
  Canvas* GetPlayerDetailBoard() { return player_detail_board_; }
  int GetDetailUserId() const { return detail_user_id_; }
  int GetDetailCharacterId() const { return detail_clothes_id_; }
  int IsDetailPinned() const { return detail_pinned_; }

 protected:
  // Every message box: stacked over the earlier ones, centred, with a sound.
  // Answers the box's id (0: none was made).
  uint32_t OpenBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds, int style,
                   const char* face, const char* ok_image, const char* cancel_image, const std::string* link,
                   int sign);
  Button* MakeTitleButton(const char* image, uint32_t code);
  Canvas* MakeEdge(Canvas* edge, int32_t width, int32_t height, bool have_image);
  // The edge sizes the skin gives, or the defaults.
  void ReadEdgeSizes();
  int32_t SplitterWidth();
  void Forward(uint32_t code, uintptr_t param1, bool to_table, bool refresh_list);
  void OpenAwardPage(bool claim);
  void CreateMatchObjects();
  // One state picture in the waiting picture's place, looping; `closes`
  // closes the main window after the notice seconds.
  void ShowStatePicture(const char* image, bool closes);
  void ShowSignUpButton(int fee_gap);
  void SendEnterCommand(uint32_t code);
  void SetImageText(ImageTextObject* text, const std::string& value, std::string* shown);
  Canvas* MakeDetailBoard(bool match);
  // The detail board made if need be, showing that user, cleared to its background.
  Canvas* BeginDetail(bool match, int user_id, int character_id);
  // A character's portrait of a size type drawn into a canvas; nothing without one.
  void DrawPortrait(Canvas* canvas, int character_id, int size_type, int32_t x, int32_t y, int32_t w, int32_t h);
  // A title-style button above `parent`, linked to it.
  Button* MakeChildButton(const char* image, uint32_t code, GameObject* parent, double dz);
  void BuildMatchResultDialog();

 private:
  DeferredMessageObject* deferred_messages_ = nullptr;
  int fit_mode_ = 1;
  bool leave_under_way_ = false;
  uint32_t link_lost_box_ = 0;
  int normal_x_ = 100, normal_y_ = 100;
  int drag_x_ = -1, drag_y_ = -1;
  int side_panel_width_ = 0;
  int side_panel_open_width_ = 0;
  Board* table_board_ = nullptr;
  Board* system_bar_layer_ = nullptr;
  Canvas* frame_top_ = nullptr;
  Canvas* frame_left_ = nullptr;
  Canvas* frame_right_ = nullptr;
  Canvas* frame_bottom_ = nullptr;
  Canvas* title_canvas_ = nullptr;
  int default_top_height_ = 25, default_side_width_ = 3, default_bottom_height_ = 3;
  int top_height_ = 25, bottom_height_ = 3, left_width_ = 3, right_width_ = 3;
  Button* close_button_ = nullptr;
  Button* fit_button_ = nullptr;
  Button* min_button_ = nullptr;
  Button* settings_button_ = nullptr;
  Button* help_button_ = nullptr;
  Button* shop_button_ = nullptr;
  SplitterBar* splitter_bar_ = nullptr;
  Canvas* match_result_dialog_ = nullptr;
  Canvas* match_result_shade_ = nullptr;
  ImageNumberObject* match_rank_number_ = nullptr;
  RichTextView* match_result_text_ = nullptr;
  ActionGroupId match_action_group_ = 0;
  uint32_t countdown_action_ = 0;
  int match_notice_seconds_ = 15;
  std::string countdown_shown_, fee_shown_, rest_tables_shown_, wash_turn_shown_;
  Picture* match_animation_ = nullptr;
  Picture* waiting_picture_ = nullptr;
  Picture* auto_play_marker_ = nullptr;
  Canvas* quit_board_ = nullptr;
  Canvas* system_board_ = nullptr;
  Button* sign_up_button_ = nullptr;
  Button* give_up_button_ = nullptr;
  ImageTextObject* sign_up_fee_text_ = nullptr;
  ImageTextObject* countdown_text_ = nullptr;
  ImageTextObject* wash_turn_text_ = nullptr;
  ImageTextObject* rest_table_text_ = nullptr;
  uint8_t match_result_record_[kMatchResultSize] = {};
  Canvas* player_detail_board_ = nullptr;
  int detail_user_id_ = -1;
  int detail_clothes_id_ = -1;
  int detail_pinned_ = 0;
  uint32_t quit_request_box_id_ = 0;
  int fills_work_area_ = 1;
  LayoutPageHost* page_host_ = nullptr;
};

// The main window's table board rectangle (the frame board's own without a
// table board), and the side-panel layer's.
Rect GetTableBoardRect();
Rect GetSystemBarLayerRect();
std::string GetPortraitImage(int character_id, int size_type);
