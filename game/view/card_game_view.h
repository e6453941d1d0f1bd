#pragma once
// The card-game layer of the table view ("MainGame"): the table with its
// player boards by seat, one card view per card, the buttons and the turn
// clock; the frame's table hooks (entering, seating, leaving, clearing and
// restoring the table, recording); and the card, hand, seat and chair
// queries with the selection walks over the card views. The game's
// CMainGameView derives from it. The view owns none of its children: the
// engine's ObjectModule does.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/ui/board/table_board_base.h"
#include "rules/rules_helpers.h"
#include "rules/table_records.h"

class Button;
class Canvas;
class CCardPlayerBoard;
class CCardViewBase;
class CGameFrameApp;
class CGameInfoBase;
class ImageNumberObject;
class Picture;
class ReplayRecorder;
struct ImageDesc;
struct PassNotice;
struct PlayerRecord;
struct SeatPoint;

// "零" to "二十" for the match rounds; "N" for any other number.
std::string ChineseNumeral(int n);

class CCardGameView : public TableBoardBase {
 public:
  static constexpr int kMaxCardViews = 216;
  static constexpr int kMaxBoards = 8;
  static constexpr int kMaxIds = 64;
  static constexpr int kValueSlots = kValueCounters;

  CCardGameView();
  ~CCardGameView() override;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  void OnLayout() override;
  void OnBoardHook() override;
  virtual void ArrangeTable();
  virtual void RearrangeTable() { ArrangeTable(); }
  virtual void ClearTable();
  virtual void RestoreTable();
  void SendRoomRequest() override { TableBoardBase::SendRoomRequest(); }
  // The notification body: user id, chair, figure word.
  virtual void OnPlayerFigureChanged(const void* body, size_t length);
  void OnPlayerStateNotify(const void* body, size_t length) override { OnPlayerFigureChanged(body, length); }

  // Layer accessors.
  virtual const void* GetLastPlay() { return nullptr; }
  virtual ChairTimeBlock* GetChairTimeBlock(int /*chair*/) { return nullptr; }
  virtual int GetCardViewCount() { return kMaxCardViews; }
  virtual CGameFrameApp* GetApp();

  // Recording.
  virtual void RecordNotification(uint32_t id, const void* body, size_t length);
  virtual void RecordTableNotification(uint32_t id, const void* body, size_t length);
  virtual void RecordMatchNotification(uint32_t id, const void* body, size_t length);
  virtual void BeforeReplaySave() {}

  // Frame hooks.
  virtual void ResetOwnSeat();
  virtual void OnEnterTable();
  virtual void OnEnterGameInProgress();
  virtual void OnEnterGameWithState() { OnEnterGameInProgress(); }
  virtual void OnPlayerSeated(const PlayerRecord* player);
  virtual void OnPlayerLeft(const PlayerRecord* player);
  virtual void OnLookerOnJoined(const PlayerRecord* /*player*/) {}
  virtual void OnPlayerInfoChanged(const PlayerRecord* /*player*/) {}
  virtual void OnChairsRearranged();
  virtual void OnChairsChanged();

  // Children.
  virtual void CreatePlayerBoards(int count);
  // The board class of the layer.
  virtual CCardPlayerBoard* NewPlayerBoard();
  virtual void CreateCardViews();
  virtual uint32_t CreateClickCatcher();
  virtual void CreateButtons();
  virtual void CreateClock();
  virtual void CreateDecorations();
  virtual Button* CreateButton(const char* name, const EngineEvent* click, const char* hint, int hand_cursor,
                               uint32_t style, uint32_t face_flags);
  virtual void AttachHint(GameObject* target, const char* text);
  virtual void SetCardMetrics(int width, int height);
  virtual void PlaceStartButton();
  virtual int IsSeatFigureShown(int seat);

  // The turn flow's steps that the hooks run. Their full bodies belong to the
  // turn flow; here they do the least the table needs.
  virtual void ResetGameView();
  virtual void ApplySoundSettings();
  virtual void ShowStartButton();
  virtual void ShowWaitPicture();
  virtual void HideWaitPicture();
  virtual void PlaceWaitPicture();
  bool IsOwnBoardFigureShown();
  static constexpr double kWaitPictureZ = 52000;
  virtual void ShowPlayButtons(int on);
  virtual void OnMyTurn();
  virtual void HideTurnButtons();
  // The information box in the top-left corner (card_game_view_info_box.cpp).
  virtual void ShowGameInfoBox();
  virtual void ShowMatchInfoBox();
  // The box's canvas, made in this size (with the background, when given)
  // by whichever box is drawn first; the digits of the base score.
  Canvas* InfoBoxCanvas(int32_t width, int32_t height, const ImageDesc* back);
  ImageNumberObject* InfoBoxDigits(const char* digits_image, uint32_t style);
  // Its top-left corner `inset` pixels in from the view's; shown at once or faded in.
  void PlaceInfoBox(int inset);
  void FadeInInfoBox(bool at_once);
  GameObject* GetInfoBox() { return m_pInfoBox; }
  ImageNumberObject* GetInfoDigits() { return m_pInfoDigits; }
  virtual void SortMyHand(int sort_type);
  // The sort's two steps: the value histogram its keys read, and the key of
  // one own hand card under `sort_type`.
  virtual int CountSortValues(int32_t* histogram, int entries);
  virtual int64_t OwnHandSortKey(int sort_type, const CCardViewBase* card, const int32_t* histogram);
  // A game message (request 229510); with `want_reply` it waits, and a game
  // message the reply carries back is handled as a received one (229500).
  // The reply id, or 10100 when the request failed.
  virtual uint32_t SendGameMessage(uint32_t id, const void* payload, size_t length, int want_reply = 0);

  // Command dispatch (card_game_view_commands.cpp): the card views' mouse
  // commands, the buttons' and the view's own.
  virtual int OnCardCommand(const EngineEvent* event);
  virtual int OnButtonCommand(const EngineEvent* event);
  virtual int OnViewCommand(const EngineEvent* event);
  // The codes from 80000002 up that the card layer handles itself; the rest
  // go to the frame's table board.
  int OnCardLayerCommand(const EngineEvent* event);
  static constexpr int kPortraitWidth = 135;
  static constexpr int kPortraitHeight = 270;
  virtual void ShowPortrait(int character);
  GameObject* GetPortraitCanvas() { return m_pPortraitCanvas; }
  // The ready mark on the board of every chair the game data has ready.
  void ShowReadyMarks();
  // Auto-play off by a press on the bare table.
  void OnTablePress(const EngineEvent* event);

  // User actions; the play actions' bodies come with the selecting and
  // throwing operations.
  virtual void OnStartGame();
  virtual void OnThrow();
  virtual void OnPass();
  virtual void OnHint();
  // Asking to see a watched hand, and the answer (card_game_view_see_cards.cpp).
  static constexpr uint32_t kAskAgainMs = 15000;
  virtual void AskToSeeCards();
  virtual void AnswerSeeCardsRequest(int32_t user_id, int agree);
  // Notifications 229550 and 229570, and the answering side's own record.
  virtual void OnSeeCardsRequest(const void* body, size_t size);
  // Notification 201160 (after the game data marked the chair ready) and 211240.
  virtual void OnPlayerStarted(int chair);
  virtual void OnPlayerDropped(int32_t user_id);
  virtual void OnSeeCardsAnswer(const void* body, size_t size);
  uint32_t GetSeeCardsBoxId() const { return m_nSeeCardsBoxId; }
  virtual void ToggleResultBox();
  virtual void CloseResultBox();
  virtual void ContinueAfterResult();
  virtual void ChangeTable();
  virtual void SendChoiceRequest(int a, int b);
  // Hand sorting and the select buttons (card_game_view_sort.cpp).
  virtual void SelectSingles(uint32_t code);
  virtual void SelectPairs(uint32_t code);
  virtual void SelectTriples(uint32_t code);
  virtual void SelectBombs(uint32_t code);
  virtual void ToggleSizeSort();
  virtual void ToggleCountSort();
  virtual void ToggleSuitSort();
  // The group-size mode the count toggle starts with.
  virtual int CountSortFirstMode() { return 5; }
  virtual void ToggleAutoPlay();
  virtual void SetAutoPlay(int on);
  virtual void OnMatchRankingChanged();
  virtual void RedrawOwnBoard();
  virtual void OnTableEmptied();

  // Play check, hint search, throwing and passing (card_game_view_plays.cpp).
  // The searches run over the given ids against `last`; on success the play
  // is in *out_play and its ids (at most out_capacity) in out.
  virtual int SelectSmallestPlayOfType(const int32_t* ids, int count, uint32_t mask, int select);
  virtual int SelectSmallestPlayInHand(uint32_t mask, int select);
  virtual int AutoCompleteSelection();
  virtual void UpdateThrowButton();
  virtual void ShowNoBeatNotice();
  virtual int SearchPlayHint(const int32_t* ids, int count, int32_t* out, int out_capacity, PlayUnit last,
                             PlayUnit* out_play, uint32_t mask, int apart);
  virtual int SearchPlayHintLongest(const int32_t* ids, int count, int32_t* out, int out_capacity, PlayUnit last,
                                    PlayUnit* out_play, uint32_t mask, int apart);
  // The throw request's answer; 10100 when the cards form no play.
  virtual uint32_t ThrowCards(const int32_t* ids, int count);
  virtual void SuggestPlay();
  virtual int HintKeepingGroups();
  // The next hint above `compare` in the own hand, its ids in out (kMaxIds).
  virtual int FindNextHint(PlayUnit compare, PlayUnit* out_play, int32_t* out, int apart);
  // The last-play block: the chair of the last play (-1 while the user leads)
  // and its play; chair -1 and an empty play without one.
  void ReadLastPlay(int32_t* chair, PlayUnit* play);
  // One play when type, value and count agree.
  static bool SamePlay(const PlayUnit& a, const PlayUnit& b);
  // The play's ids into out (at most capacity, the rest -1); how many were copied.
  static int CopyPlayIds(const PlayUnit& play, int32_t* out, int capacity);
  // The own hand cards the user plays (not watched).
  bool IsPlayableHandCard(const CCardViewBase* card);
  static constexpr uint32_t kCardPlayMask = 0x81767;

  // Game messages (card_game_view_messages.cpp). The body is a 229500
  // notification's: header, then the payload it announces.
  virtual void OnGameMessage(const void* body, size_t size);
  virtual void OnCardGameMessage(uint32_t id, const void* payload, size_t length);
  virtual void OnRevealGameMessage(uint32_t id, const void* payload, size_t length);
  virtual void OnHandShown(const void* payload, size_t length);
  virtual void OnAutoPlayStarted(int chair);
  virtual void OnAutoPlayEnded(int chair);
  // Whether the sender may speak of the chair; false (and a log line) when not.
  bool IsSenderAllowed(uint32_t id, int32_t sender, int chair);

  // Plays, passes and the turn on the table (card_game_view_play_display.cpp).
  // Bodies are the 221170 and 223100 notifications', checked before use.
  static constexpr uint32_t PASS_MARKER = 0x20000000;
  virtual void OnPlay(const void* body, size_t size);
  virtual void OnPassNotify(const void* body, size_t size);
  virtual void PlayThrowSound(uint32_t type, int count);
  virtual void ShowPassMark(int chair, uint32_t type, int unused);
  virtual void RelayChairHand(int chair);
  virtual void PlaceCardCountLabel(int chair, int count);
  virtual void OrderChairHand(int chair);
  virtual void StartClockTick();
  virtual void StopClockTick();
  // -1 clears every chair's played cards.
  virtual void ClearPlayedCards(int chair);
  // Nothing unless the valid ids are as many as the chair's hand cards.
  virtual void RevealChairHand(int chair, const int32_t* ids, int count);
  // The clock at the chair's play anchor; negative seconds leave its number.
  virtual void ShowTurn(int chair, int seconds);

  // Turn flow (card_game_view_turn_flow.cpp).
  virtual void OnGameStart();
  virtual void OnNextTurn(const void* body, size_t size);
  virtual void OnPlayPhaseStart(const void* body, size_t size);
  virtual void StartDeal() {}
  virtual void DealStep() {}
  virtual void OnDealDone();
  virtual void OnBeginPlay();
  // What the deal's timers would still do (rounds, the pause, the play's start), done now.
  virtual void FinishDeal() {}
  virtual void SettleTable() { FinishDeal(); }
  virtual void OnMatchContinue();
  virtual void OnClockTick();
  virtual int GetThrowTime() { return 20; }
  // The chat's header of a new game: the match round line in a match room
  // under way, else the card layer's two lines.
  virtual void ShowGameHeader();
  // The match round line when a match room has a round; false otherwise.
  bool ShowMatchRoundLine();
  // The game's base silver or base score line.
  void ShowBaseStakeLine();
  // A new game after its header: reset, information box, the deal.
  void BeginNewGame();
  // The selection, sort and deal counters of a new game.
  void ResetGameFields();
  int32_t GetDealRound() const { return m_nDealRound; }
  int32_t IsAutoPlay() const { return m_bAutoPlay; }
  uint64_t GetClockTickAction() const { return m_nPlayActionId; }

  // Card and hand queries.
  virtual void FinishPressSelection();
  virtual void ClearSelection();
  virtual void SelectLowestCards();
  virtual int SelectLowestGroupOfSize(int n);
  virtual int SelectValue(int value);
  virtual void SelectCards(const int32_t* ids, int count);
  virtual void SelectGroupsOfSize(int n);
  virtual CCardViewBase* FindCardViewById(int32_t id);
  virtual CCardViewBase* FindHandCardView(int chair, int32_t id);
  virtual CCardViewBase* FindHandCardAtIndex(int chair, int index);
  virtual int IsWatchedHandShown();
  virtual int CountCards(int chair, int state);
  virtual int IsPartnerChair(int chair);
  // Each out array holds kMaxIds entries.
  virtual int GetSelectedCardIds(int32_t* out);
  virtual int GetGroupCardIds(int32_t* out, int n);
  virtual int GetHandCardIds(int32_t* out);
  virtual int CountHandValues(int32_t* histogram, int entries);
  virtual int CountDistinctValues(const int32_t* ids, int count);
  virtual int SortIdsByOrder(int32_t* ids, int count);
  // Exchange sort, highest key first, as the hand's order is kept.
  static void SortIdsByKey(int32_t* ids, int32_t* keys, int n);
  virtual int CountSelectedCards();
  virtual int SeatToChair(int seat);
  virtual int ChairToSeat(int chair);
  virtual int SeatBefore(int seat);
  virtual int SeatAfter(int seat);
  virtual int GetNextChair(int chair);
  virtual int GetChairAfter(int chair);
  // The card level the orders are taken at.
  virtual int GetCardLevel() { return 0; }

  // Turn buttons and automatic play (card_game_view_turn_buttons.cpp).
  virtual void AutoPlayTurn();
  virtual void OnTurnTick();
  // The current chair is the user's and the user plays.
  int IsMyTurn();
  int GetAutoPlayTicks() const { return m_nAutoPlayTicks; }
  int GetClockZeroTicks() const { return m_nClockZeroTicks; }
  // Every tenth tick the clock stands at 0: when nothing came from the server
  // since the last one, the server is not answering.
  void WatchServerWhileClockStands();
  // Whether the end of a match game holds the frame's deferred messages.
  int IsHoldingDeferred() const { return m_bHoldingDeferred; }

  // Members, for the later layers and tests.
  CCardViewBase* GetCardView(int i) { return i >= 0 && i < kMaxCardViews ? m_apCardViews[i] : nullptr; }
  CCardPlayerBoard* GetBoardAtSeat(int seat) { return seat >= 0 && seat < kMaxBoards ? m_apPlayerBoards[seat] : nullptr; }
  int GetPlayerCount() const { return m_nPlayerCount; }
  int GetAutoPlayTickLimit() const { return m_nAutoPlayTickLimit; }
  int GetSortMode() const { return m_nSortMode; }
  int GetSortKey() const { return m_nSortKey; }
  int GetSelectedCount() const { return m_nSelectedCount; }
  ImageNumberObject* GetClock() { return m_pClock; }
  Picture* GetBkgPattern() { return m_pBkgPattern; }
  Picture* GetPassHint() { return m_pPassHint; }
  Picture* GetWaitPicture() { return m_pWaitPicture; }
  Button* GetStartButton() { return m_pBtnStart; }
  Button* GetPassButton() { return m_pBtnPass; }
  Button* GetThrowButton() { return m_pBtnThrow; }
  Button* GetHintButton() { return m_pBtnHint; }
  Button* GetAutoPlayButton() { return m_pBtnAutoPlay; }
  Button* GetCheckResultButton() { return m_pBtnCheckResult; }
  Button* GetAskCardViewButton() { return m_pBtnAskCardView; }
  Button* GetSortButton(int which);

 protected:
  CGameInfoBase* GetInfo();
  // The game data's table state, or null while the application has none.
  CardTableState* GetTableState();
  int AppChairCount();
  int MyChair();
  // The board at the chair's seat, or null for a chair without a seat.
  CCardPlayerBoard* BoardOfChair(int chair);
  // Hand cards of the own chair: state 1.
  bool IsOwnHandCard(const CCardViewBase* card);
  // The replay board as a recorder, or null.
  virtual ReplayRecorder* GetReplayRecorder();
  void SaveReplayAndNotify(bool notice);
  // Places the clock at the current chair's anchor.
  void PlaceClock();
  // The card layer's action-button row above the own hand.
  void PlaceActionRow();
  struct ButtonRow {
    Button** member;
    const char* name;
    uint32_t command;
    const char* hint;
    int hand_cursor;
  };
  // Each row's button clicks the view with its command; with `opaque_hits`
  // every button but the start button reacts only on its picture's opaque pixels.
  void CreateButtonRows(const ButtonRow* rows, size_t count, bool opaque_hits);
  int32_t ImageHeight(const char* name);
  void MoveAndRefresh(GameObject* object, double x, double y);
  // Plays and passes: shared steps of both layers.
  bool IsTableChair(int chair);
  // The chair a play or pass notice names is one of the table's; a log line when not.
  bool IsNoticeChair(int chair, const char* notice);
  int LastPlayChair();
  int IsThrowingPhase();
  // The level the application orders cards at.
  int GetOrderLevel();
  int32_t* LastPlayRecord();
  void StoreLastPlay(int chair, const PlayUnit& play, size_t bytes);
  void ShowPassOnTable(const PassNotice& notice);
  // The chair's remaining-card count beside the end card of its fan.
  void PlaceCountLabelBesideFan(int chair, int count, bool game_layout);
  // Every chair after the current one up to `chair` loses its played cards;
  // then the chair's clock word, the current chair and the active boards.
  void MarkTurn(int chair, int seconds);
  void ClearChairsUpTo(int chair);
  // The repeating clock tick, restarted; its id.
  uint32_t StartClockTickAction();
  // Hand sorting: positions 0.. in key order, each card redrawn.
  void LayOutOwnHand(CCardViewBase* const* cards, const int64_t* keys, int n, bool descending);
  // The select buttons' frame; true when the button's kind is to be raised.
  bool PressSelectButton(uint32_t code);
  void ResortAfterToggle();

  // Selecting, throwing and passing (card_game_view_plays.cpp).
  int OnCardPress(CCardViewBase* card);
  int OnCardDrag(CCardViewBase* card, const InputSnapshot* input);
  int OnCardEnter(CCardViewBase* card);
  int OnCardLeave(CCardViewBase* card);
  // The raised own hand ids in card-view order, -1 after them; their count.
  int CollectRaisedIds(int32_t* ids, int capacity);
  void ThrowRaisedCards(bool hide_buttons);
  void SendPassRequest();
  // The throw request for the play, the own seat words and the next chair.
  uint32_t SendThrowRequest(const PlayUnit& play);
  void EnableThrowButton(int on);
  // The cards' reading in the card layer's types, the largest when leading or
  // the one chosen against the last play, in *play: 0 when they form no play,
  // 1 when it may be thrown, -1 when it does not beat the last.
  [[nodiscard]] int ReadPlayToThrow(const int32_t* ids, int count, PlayUnit* play);
  // The plain hint cycle: 0 nothing raised (passed or leading), 1 a plain
  // hint raised, 2 a group-keeping one.
  int RunHintCycle();
  // The suggestion loop with each apart flag in turn.
  void SuggestPlayWith(const int* aparts, int count);
  // Raises the press-marked hand cards, or lowers them when all are raised;
  // the number marked, negative when they were lowered.
  int ApplyPressMarks();
  // After a press raised `marked` cards: a play of the hand they belong to.
  void CompletePressSelection(int marked);

  CCardViewBase* m_apCardViews[kMaxCardViews] = {};
  GameObject* m_pInfoBox = nullptr;
  ImageNumberObject* m_pInfoDigits = nullptr;
  Picture* m_pBkgPattern = nullptr;
  int32_t m_nPlayerCount = 0;
  CCardPlayerBoard* m_apPlayerBoards[kMaxBoards] = {};
  int32_t m_nDealRound = 0;
  int32_t m_nDragAnchor = 0;
  int32_t m_nSelectedCount = 0;
  Button* m_pBtnStart = nullptr;
  int32_t m_bAutoPlay = 0;
  uint32_t m_nAutoPlayEndTime = 0;
  Button* m_pBtnPass = nullptr;
  Button* m_pBtnThrow = nullptr;
  Button* m_pBtnHint = nullptr;
  Picture* m_pPassHint = nullptr;
  Button* m_pBtnAutoPlay = nullptr;
  Button* m_pBtnCheckResult = nullptr;
  Button* m_pBtnAskCardView = nullptr;
  Button* m_pBtnSort1 = nullptr;
  Button* m_pBtnSort2 = nullptr;
  Button* m_pBtnSort3 = nullptr;
  Button* m_pBtnSortBomb = nullptr;
  Button* m_pBtnSortBig = nullptr;
  Button* m_pBtnSortType = nullptr;
  int32_t m_nSortKey = 0;
  int32_t m_nSortMode = 0;
  int32_t m_nPrevSortMode = 0;
  GameObject* m_pResultBox = nullptr;
  Canvas* m_apResultPortraits[kMaxBoards] = {};
  GameObject* m_pPortraitCanvas = nullptr;
  uint64_t m_nPlayActionId = 0;
  ImageNumberObject* m_pClock = nullptr;
  int32_t m_nClockZeroTicks = 0;
  bool m_bClockStandWatched = false;
  uint32_t m_nHeardAtClockStand = 0;
  PlayUnit m_anSelectA{};
  PlayUnit m_anSelectB{};
  Picture* m_pWaitPicture = nullptr;
  int32_t m_nAutoPlayTickLimit = 0;
  int32_t m_nAutoPlayTicks = 0;
  // Turn buttons and automatic play; the end of a game.
  int32_t m_bHoldingDeferred = 0;
  // Holds the frame's deferred messages until ReleaseDeferred.
  void HoldDeferred();
  void ReleaseDeferred();
  // The opening of the user's turn in both layers: the window flashed, throw
  // shown but off, the throw check, pass and hint for a follower; a leader's
  // table cleared and pass and hint off. True when the user leads.
  [[nodiscard]] bool OpenTurnButtons(PlayUnit* last_play);
  void EnableFollowButtons(int on);
  // An automatic follow: the suggestion thrown, or a pass when there is
  // none or it would beat the partner's play with less than the whole hand.
  void FollowWithSuggestion(int last_chair);
  // See-cards: the last request box.
  uint32_t m_nSeeCardsBoxId = 0;
};
