#pragma once
// The game's table view: four player boards, 108 card views with the 24
// point-card views and the first-card mark, the game's buttons (arranging,
// 5-10-K, voice, point cards, the exchange) and decorations (score over the
// table, slogan, bomb animations, ticket award), the card sizes chosen for
// the table's size, and the game's bodies of the table hooks and queries.
//
// UI thread only.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/util/command_table.h"
#include "game/app/auto_game.h"
#include "game/app/game_view_hooks.h"
#include "game/view/card_game_view.h"
#include "platform/messages/sync.h"

class CGameCardView;
class CExchangeActDlg;

class PlayerBoardSmall;

// The application reaches the view through GameViewHooks; where both bases
// name an operation, the view's override serves both.
class CMainGameView : public CCardGameView, public GameViewHooks {
 public:
  static constexpr int kCardCount = 108;
  static constexpr int kExtraCardViews = 24;
  static constexpr int kExtraInfoWords = 65;
  static constexpr const char* kQRCodeModuleName = "module_erweima";
  static constexpr const char* kGuideBoardName = "GameGuideBoard";

  CMainGameView();
  ~CMainGameView() override;

  void OnCreate() override;
  void OnLayout() override;
  void OnBoardHook() override;
  // Where the replay strip stands: clear of every card a replay shows.
  void PlaceReplayBoard();
  void ClearTable() override;
  void RestoreTable() override;
  void HoldTable() override;
  void ReleaseTable() override;
  void ArrangeTable() override { CCardGameView::ArrangeTable(); }
  void OnEnterGameInProgress() override;
  void RecordNotification(uint32_t id, const void* body, size_t size) override {
    CCardGameView::RecordNotification(id, body, size);
  }

  // What the notification handlers call; the plays and the game's end give
  // them their whole bodies. Seat and chat notices are in
  // main_game_view_notices.cpp, passes and plays in
  // main_game_view_play_display.cpp, the game's end in
  // main_game_view_game_over.cpp, the QR code in main_game_view_exchange.cpp;
  // a player's start and drop are the card layer's.
  void OnPlayerStarted(int chair) override { CCardGameView::OnPlayerStarted(chair); }
  void OnPlayerDropped(int32_t user_id) override { CCardGameView::OnPlayerDropped(user_id); }
  void OnSeeCardsRequest(const void* body, size_t size) override {
    CCardGameView::OnSeeCardsRequest(body, size);
    AutoGameOnSeeCardsAsked(body, size);
  }
  void OnSeeCardsAnswer(const void* body, size_t size) override { CCardGameView::OnSeeCardsAnswer(body, size); }
  void OnPassNotify(const void* body, size_t size) override;
  void OnPlay(const void* record, size_t size) override;
  void OnGameOver() override;
  void OnQuickChatNotify(const void* body, size_t size) override;
  void OnExchangeActivity(const void* body, size_t size) override;
  void ShowTicketAward(const void* body, size_t size) override;
  bool ShowQRCode(const void* body, size_t size) override;
  void OnGameMessage(const void* body, size_t size) override { CCardGameView::OnGameMessage(body, size); }
  void OnHandShown(const void* payload, size_t size) override {
    CCardGameView::OnHandShown(payload, size);
    AutoGameOnHandShown(payload, size);
  }
  void OnNextTurn(const void* body, size_t size) override { CCardGameView::OnNextTurn(body, size); }
  void OnPlayPhaseStart(const void* body, size_t size) override { CCardGameView::OnPlayPhaseStart(body, size); }
  void OnTableEmptied() override { CCardGameView::OnTableEmptied(); }

  // Command dispatch and quick actions (main_game_view_commands.cpp).
  int OnEvent(const EngineEvent* event) override;
  // The commands OnEvent keeps to this layer, by code.
  static std::span<const CommandRow<CMainGameView>> OwnCommands();
  int OnCardCommand(const EngineEvent* event) override;
  int OnButtonCommand(const EngineEvent* event) override;
  void OnStartGame() override;
  void CloseResultBox() override;
  void ChangeTable() override;
  void ApplySoundSettings() override;
  virtual void CreateVoiceMenu();
  virtual void ShowPointCards();
  virtual void HidePointCards();
  virtual void ArrangeSelectedCards();
  virtual void OnSelect510K(uint32_t code);
  virtual void OpenExchange() { ShowExchangeActivity(); }
  GameObject* GetVoiceMenu() { return m_pVoiceMenu; }
  GameObject* GetSetBoard() { return m_pSetBoard; }
  int IsVoiceCooldown() const { return m_bVoiceCooldown; }

  // Play check, throwing, the split choice and hints (main_game_view_plays.cpp).
  static constexpr int kHandIds = 27;
  void OnThrow() override;
  void OnPass() override;
  void OnHint() override;
  void SuggestPlay() override;
  int HintKeepingGroups() override;
  void UpdateThrowButton() override;
  uint32_t ThrowCards(const int32_t* ids, int count) override;
  int FindNextHint(PlayUnit compare, PlayUnit* out_play, int32_t* out, int apart) override;
  virtual void OnSplitChoice(int reading);
  virtual void HideSplitChoice();
  void ShowSplitChoiceBoard();
  GameObject* GetSplitChoiceBoard() { return m_pSplitChoiceBoard; }
  // The hand and compare play are taken from the card views and the
  // arguments; out receives at most out_size ids.
  int FindHintPlay(const int32_t* hand, int hand_count, int32_t* out, int out_size, PlayUnit compare,
                   PlayUnit* out_play, uint32_t mask);
  // Own hand ids without a group, and with one by group number; kHandIds entries.
  int GetFreeHandCardIds(int32_t* ids);
  int GetGroupedHandCardIds(int32_t* ids);

  // Game messages (main_game_view_messages.cpp).
  void OnAutoPlayStarted(int chair) override;
  void OnAutoPlayEnded(int chair) override;
  void ToggleAutoPlay() override;
  void OnVoiceLineNotify(const void* body, size_t size) override;
  void OnExtraInfoNotify(const void* body, size_t size) override;
  // The chat bubble of a checked voice line (main_game_view_notices.cpp).
  virtual void ShowVoiceLine(int chair, int index);
  const int32_t* GetExtraInfo() const { return m_anExtraInfo; }

  // Turn flow (main_game_view_turn_flow.cpp).
  void OnGameStart() override;
  void ResetGameView() override;
  void StartDeal() override;
  void DealStep() override;
  void OnDealDone() override;
  void OnBeginPlay() override;
  void FinishDeal() override;
  void SettleTable() override;
  void CancelDealActions();
  int GetThrowTime() override;
  void ResetRoundState();
  void RenumberChairHand(int chair);
  void ShowFirstCardMark();
  void HideFirstCardMark();
  int GetPartnerChair(int chair);
  virtual void OnClockWatchdog();
  void OnClockTick() override;
  int IsDealing() const { return m_bDealing; }
  // The own or the partner's hand grouped (main_game_view_sort.cpp).
  virtual void AutoGroupHand(int chair);
  virtual void PackPartnerHand();
  uint64_t GetWatchdogAction() const { return m_nWatchdogActionId; }

  // Waiting picture and start button (main_game_view_waiting.cpp).
  void ShowStartButton() override;
  bool IsOwnFigureShown();

  const void* GetLastPlay() override;
  ChairTimeBlock* GetChairTimeBlock(int chair) override;
  int GetCardViewCount() override { return kCardCount; }
  int GetCardLevel() override { return 1; }

  void OnEnterTable() override;
  void OnPlayerLeft(const PlayerRecord* player) override;

  CCardPlayerBoard* NewPlayerBoard() override;
  void CreatePlayerBoards(int count) override { CCardGameView::CreatePlayerBoards(count); }
  void CreateCardViews() override;
  void CreateButtons() override;
  void CreateClock() override { CCardGameView::CreateClock(); }
  void CreateDecorations() override;
  void SetCardMetrics(int width, int height) override;

  void FinishPressSelection() override;
  void ClearSelection() override;
  void SelectLowestCards() override;
  void SelectGroupsOfSize(int n) override;
  // In the game this question is whether the chair plays on the user's side.
  int IsPartnerChair(int chair) override { return IsSameTeam(chair); }
  int IsSameTeam(int chair);
  int GetNextChair(int chair) override { return CCardGameView::GetNextChair(chair); }

  virtual ChairTimeBlock* GetChairBlock(int chair) { return GetChairTimeBlock(chair); }
  virtual CGameInfoBase* GetGameInfo() { return GetInfo(); }
  virtual int GetSeat(int chair, int /*unused*/ = 0) { return ChairToSeat(chair); }

  // The turn flow's and the arranging's steps the hooks run; the least here.
  virtual void StopClockWatchdog();
  virtual void StartClockWatchdog();
  virtual void SetSideMark(int chair, int flag);
  virtual void MarkFirstSide();
  virtual void LoadPointCardViews();
  virtual void UpdateArrangeButtons();
  virtual void PlaceStartButtonAndSlogan();
  virtual void PlaceActionButtons();

  // Hand grouping, sorting and arranging (main_game_view_sort.cpp). The
  // grouping marks each hand card's `group_number` (see hand_grouping.h).
  void SelectBombs(uint32_t code) override;
  void ToggleSizeSort() override;
  void ToggleCountSort() override;
  void ToggleSuitSort() override;
  int CountSortFirstMode() override { return 6; }
  // Every card view lowered, as the game's sort toggles do first.
  void LowerAllCards();
  void ClearAutoGroups(int chair);
  void Select510KTriples();
  // The sort counts the own hand cards neither arranged nor grouped, and its
  // keys keep grouped and arranged cards in front.
  int CountSortValues(int32_t* histogram, int entries) override;
  int64_t OwnHandSortKey(int sort_type, const CCardViewBase* card, const int32_t* histogram) override;
  // The partner's hand values outside an auto group.
  int CountPartnerHandValues(int32_t* histogram, int entries);
  // The value histogram of the chair's hand cards outside an auto group; the
  // arranged ones count only `with_arranged`.
  int CountChairHandValues(int chair, bool with_arranged, int32_t* histogram, int entries);

  // Voice lines and play sounds (main_game_view_voice.cpp). The voice of
  // `key` in the chair's player's voice; nothing for a chair outside 0..3.
  virtual void PlayVoice(int chair, const char* key, int dialect);
  // The effect of a play and, with the dialect voices on, its voice line;
  // `body` is a whole play record (ThrowRecord) of the view's own.
  virtual void PlayThrowSounds(const void* body);
  // The pass knock (unless switched off) and, with the voices on, a pass line.
  virtual void PlayPassSounds(int chair);
  // The voice of a quick-chat line's text when it is one of the phrases.
  virtual void SpeakQuickChatPhrase(int chair, const std::string& phrase);
  // The settings that gate the sounds: "FangYan" and "RejectPassSound".
  virtual int IsDialectVoiceOn();
  virtual int IsPassSoundRejected();

  // Plays, passes and trick points (main_game_view_play_display.cpp).
  void ShowTurn(int chair, int seconds) override;
  void OrderChairHand(int chair) override;
  void PlaceCardCountLabel(int chair, int count) override;
  void KeepSideCountOffTheOwnHand(int chair, int count);
  // The points of the play's 5s, 10s and Ks, added to the open trick.
  int AddTrickPoints(const PlayUnit& play);
  void ShowTrickPoints();
  void CollectTrickPoints(int winner);
  void ShowScoreGain(int seat, int points);
  SeatPoint* GetScoreGainPos(int seat, SeatPoint* out);
  GameObject* GetScoreGainCanvas() { return m_pScoreGainCanvas; }
  // Turn buttons, automatic play and the end of a game
  // (main_game_view_turn_buttons.cpp, main_game_view_game_over.cpp).
  void ShowPlayButtons(int on) override;
  void OnMyTurn() override;
  void AutoPlayTurn() override;
  void OnTurnTick() override;
  // Whether the hand's cards form one play that is no bomb.
  int IsHandOnePlay(const int32_t* ids, int count);
  void ShowResultBox();
  // The play record of the last game, or null without the game's data.
  virtual const CardPlayInfo* GetPlayRecord();
  // The result box's rows: own chair, partner, next chair, the last one.
  int GetResultRowChairs(int32_t* chairs);
  GameObject* GetResultBox() { return m_pResultBox; }
  Button* GetResultButton(int i) { return i >= 0 && i < 3 ? m_apResultButtons[i] : nullptr; }
  int GetTimeoutPlays() const { return m_nTimeoutPlays; }

  GameObject* FindQRCodeModule() { return FindObjectByName(kQRCodeModuleName); }
  // Hand cards counted or raised by their order at the table's high value.
  int CountOrders(int32_t* histogram, int entries);
  int SelectOrder(int order);
  int CountUngroupedHandValues(int32_t* histogram, int entries);

  CGameCardView* GetExtraCardView(int i) { return i >= 0 && i < kExtraCardViews ? m_apExtraCardViews[i] : nullptr; }
  CGameCardView* GetSingleCardView() { return m_pSingleCardView; }
  ImageNumberObject* GetScoreNumber() { return m_pScoreNumber; }
  ImageNumberObject* GetTicketNumber() { return m_pTicketNumber; }
  Picture* GetSlogan() { return m_pSlogan; }
  Picture* GetTicketPicture(int i) { return i == 1 ? m_pAniTicket1 : i == 2 ? m_pAniTicket2 : i == 3 ? m_pAniTicket3 : nullptr; }
  Picture* GetBombPicture(bool big) { return big ? m_pAniBigBomb : m_pAniMidBomb; }
  Button* GetArrangeButton() { return m_pBtnArrange; }
  Button* GetRestoreButton() { return m_pBtnRestore; }
  Button* Get510KButton() { return m_pBtn510K; }
  Button* GetKanFenButton() { return m_pBtnKanFen; }
  Button* GetVoiceButton() { return m_pBtnVoice; }
  Button* GetExchangeButton() { return m_pBtnExchAct; }
  int GetExchangeActId() const { return m_nExchangeActId; }
  PlayerBoardSmall* GetGameBoardAtSeat(int seat);

  // Sharing a picture of the result, the QR-code board and the prize exchange
  // (main_game_view_share.cpp, main_game_view_exchange.cpp).
  void CaptureSharePicture();
  int SaveResultBoxAsJpeg(const char* path, int quality);
  void UploadSharePicture(int game_id, int type);
  std::string UploadPictureFile(const std::string& address);
  int DirectoryPathExists(const std::string& path);
  int FileExists(const char* path);
  void OpenSharePage();
  // "<writable folder>tempforshare/" and the share file in it.
  std::string GetShareFolder() const;
  std::string GetShareFilePath() const;
  const std::string& GetUploadReply() const { return m_strUploadReply; }
  void ShowExchangeActivity();
  CExchangeActDlg* GetExchangeDlg() const { return m_pExchangeDlg; }

  // Notices, chat bubbles and the information box (main_game_view_notices.cpp,
  // main_game_view_info_box.cpp).
  // The text in the bubble of the chair's board.
  virtual void ShowChairChat(int chair, const std::string& text);
  void ShowGameInfoBox() override;

 protected:
  PlayerBoardSmall* GameBoardOfChair(int chair) { return GetGameBoardAtSeat(GetSeat(chair)); }
  void MakeTicketPicture(Picture** member, const char* name);
  void MakeScoreGain();

  CGameCardView* m_pSingleCardView = nullptr;
  Button* m_pBtnArrange = nullptr;
  Button* m_pBtnRestore = nullptr;
  Button* m_pBtn510K = nullptr;
  CGameCardView* m_apExtraCardViews[kExtraCardViews] = {};
  Button* m_pBtnKanFen = nullptr;
  GameObject* m_pSetBoard = nullptr;
  int32_t m_anExtraInfo[kExtraInfoWords] = {};
  ImageNumberObject* m_pScoreNumber = nullptr;
  GameObject* m_pScoreGainCanvas = nullptr;
  ImageNumberObject* m_pScoreGainNumber = nullptr;
  int32_t m_bDealing = 0;
  // From the deal's first round until its play phase begins (OnBeginPlay),
  // the pause after the last round included.
  int32_t m_bDealUnfinished = 0;
  bool m_bDealAtOnce = false;
  // The deal's pending engine actions: its rounds, the pause after them, the play's start.
  uint32_t m_nDealAction = 0, m_nDealDoneAction = 0, m_nBeginPlayAction = 0;
  // The channel the last round's deal sound got, 0 when it got none (effects off).
  uint32_t m_nDealSoundChannel = 0;
  uint64_t m_nWatchdogActionId = 0;
  int32_t m_nWatchdogCount = 0;
  plat::CriticalSection m_csClock;
  Picture* m_pSlogan = nullptr;
  int32_t m_nTimeoutPlays = 0;
  Picture* m_pAniMidBomb = nullptr;
  Picture* m_pAniBigBomb = nullptr;
  GameObject* m_pVoiceMenu = nullptr;
  Button* m_pBtnVoice = nullptr;
  int32_t m_bVoiceCooldown = 0;
  GameObject* m_pSplitChoiceBoard = nullptr;
  std::string m_strUploadReply;
  int32_t m_nExchangeActId = -1;
  int32_t m_bUserInfoSent = 0;
  Button* m_pBtnExchAct = nullptr;
  CExchangeActDlg* m_pExchangeDlg = nullptr;
  Picture* m_pAniTicket1 = nullptr;
  Picture* m_pAniTicket2 = nullptr;
  Picture* m_pAniTicket3 = nullptr;
  ImageNumberObject* m_pTicketNumber = nullptr;
  // Turn buttons, automatic play and the end of a game.
  Button* m_apResultButtons[3] = {};

 public:
  // The stand-ins' automatic game (main_game_view_auto_game.cpp).
  bool IsAutoGame() const;
  void AutoGameOnCreate();
  int OnAutoGameCommand(const EngineEvent* event);
  void AutoGameOnEnterTable();
  void AutoGameOnMyTurn();
  void AutoGameOnReplayLoaded(int loaded);
  void AutoGameOnReplayEnd(bool waited);
  // What follows the end of an automatic game or replay: the screenshot and
  // the close, or a replay's seek back first.
  void AutoGameWindUp();
  void AutoGameOnGameOver();
  // A game entered while it runs (a return after a lost connection): what
  // the table shows, for the end-to-end tests.
  void AutoGameOnGameRestored();
  void AutoGameOnSeeCardsAsked(const void* body, size_t size);
  void AutoGameOnHandShown(const void* payload, size_t size);
  void AutoGameOnGameStart();
  void AutoGameType(const std::string& digits, bool keypad = false);
  // A press and release of the left button on the object's centre, posted
  // to the window as the pointer brings them.
  void AutoGameClick(const GameObject* object);
  CCardViewBase* AutoGameTopCard();
  // A turn of the user's by the turn buttons; false once they were all used.
  bool AutoGameButtonTurn(const int32_t* hand, int n);
  void AutoGameSafeBoxStep(int step);
  static void SendTo(GameObject* target, uint32_t code);
  void FinishAutoGame();
  void PrintScoreHistory(const std::string& when);
  void AutoGameSayFaces(int line);
  void AutoGameAfterSeek(int stage);

 private:
  // What a card view showed when the link stopped answering.
  struct HeldCard {
    int32_t index, count, card_id, state, owner_chair, seat, face_up, arrange_order, group_number,
        point_display_shown;
  };
  std::vector<HeldCard> m_heldCards;
  // When the clock was last given a turn, and how many seconds: the turn's
  // time runs from there whatever the table shows meanwhile.
  uint32_t m_nTurnShownTick = 0;
  int m_nTurnShownSeconds = -1;
  uint32_t m_nHeldTurnTick = 0;
  int m_nHeldTurnSeconds = -1;
  struct AutoGameState {
    AutoGameSetting setting;
    bool finishing = false;
    std::string turn_key;  // what the table held at the last own turn handled
    int click_hand = -1;  // the hand's size at the last turn left to the pointer
    bool left = false;    // the leave was asked for
    bool asked_cards = false;
    bool said = false;
    bool said_faces = false;
    bool sorted = false;  // the sort button was clicked
    bool passed = false;  // a turn was passed by its button
    bool hint_pressed = false;  // this turn's hint reached its button
    bool hinted = false;        // a turn was played by the hint and throw buttons
    bool seeked = false;  // the replay's seek back was made
    bool played_on = false;  // the next game was started after the first
  } m_autoGame;
};
