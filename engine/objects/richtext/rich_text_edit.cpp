/*
 * Turns key and character events into edits of the view's cell chain and sends the resulting text
 * to a receiver. OnEvent hands events to OnChar and OnKeyDown; typed, recalled and hint text then
 * goes through AppendText, which replaces the selection and enforces the byte limit. Lengths are
 * counted in bytes, an object as kObjectLength. With RTE_HISTORY set, Submit feeds the history and
 * RecallHistory reads it. Create must run first, since it makes the canvases and routes EVENT_CHAR
 * to the edit itself.
 */
#include "engine/objects/richtext/rich_text_edit.h"

#include <cstring>

#include "engine/objects/canvas.h"
#include "engine/objects/richtext/chat_markup_text.h"
#include "platform/files/secure_wipe.h"
#include "platform/input/window_input.h"

namespace {

constexpr uint32_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27;
constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyDelete = 46, kKeyV = 86;
constexpr uint32_t kControlKey = 0x11;
constexpr uint32_t kViewUserWord = 0x200;

// Must charge a cell exactly as GetLength does, because AppendText subtracts these values from
// GetLength's total.
int32_t CellLength(const RichTextCell* c) {
  if (c->IsObject()) return RichTextEdit::kObjectLength;
  return (c->flags & CELL_DOUBLE_BYTE) ? 2 : 1;
}

}  // namespace

RichTextEdit::~RichTextEdit() { WipeHistory(); }

// Clearing alone would release the strings with their characters still in memory.
void RichTextEdit::WipeHistory() {
  for (std::string& s : history_) plat::SecureWipe(s);
  history_.clear();
  history_pos_ = 0;
}

void RichTextEdit::Create(int32_t width, int32_t height, uint32_t style) {
  RichTextView::Create(width, height, style | RTV_FOLLOW_END | RTV_SELECTABLE | RTV_CARET | RTV_SYNC_REDRAW,
                       kViewUserWord);
  // Comes after the view's Create, which sets a font size of its own. A height of 20 gives 18
  // pixels.
  SetFontSize(height - 2);
  SetFocusable(1);
  RouteEvent(EVENT_CHAR, GetID(), EVENT_CHAR, 0, 0);
  RequestRedraw();
}

void RichTextEdit::SetSubmitTarget(uint32_t receiver_id, uint32_t code, int hide_after_submit) {
  receiver_id_ = receiver_id;
  submit_code_ = code;
  hide_after_submit_ = hide_after_submit != 0;
}

// Kept as an id, so that FocusNext finds nothing, instead of using a dangling pointer, once the
// other edit is gone.
void RichTextEdit::SetNextEdit(RichTextEdit* edit) { next_edit_id_ = edit ? edit->GetID() : 0; }

void RichTextEdit::SetMasked(int on) {
  uint32_t style = GetStyleFlags();
  if (on) {
    // A masked edit remembers nothing it was given.
    WipeHistory();
    style |= RTV_MASKED;
  } else {
    style &= ~uint32_t(RTV_MASKED);
  }
  SetStyleWord(style);
}

void RichTextEdit::EnableInput() {
  SetStyleWord(GetStyleFlags() | RTV_SELECTABLE);
  for (uint32_t code : {EVENT_CHAR, EVENT_KEY_DOWN}) {
    // The old route goes first, so that repeated calls do not pile up routes and deliver one key
    // twice.
    RemoveEventRoutes(code);
    RouteEvent(code, GetID(), code, 0, 0);
  }
}

void RichTextEdit::DisableInput() {
  SetStyleWord(GetStyleFlags() & ~uint32_t(RTV_SELECTABLE));
  RemoveEventRoutes(EVENT_CHAR);
  RemoveEventRoutes(EVENT_KEY_DOWN);
}

int RichTextEdit::OnEvent(const EngineEvent* event) {
  const auto* input = reinterpret_cast<const InputSnapshot*>(event->param2);
  switch (event->code) {
    case EVENT_KEY_DOWN:
      if (input) OnKeyDown(input);
      return 1;
    case EVENT_CHAR:
      if (input) OnChar(input);
      return 1;
    default:
      return RichTextView::OnEvent(event);
  }
}

void RichTextEdit::OnChar(const InputSnapshot* input) {
  // The first byte sits in the low half: 0xD0D6 gives 0xD6, then 0xD0.
  char typed[3] = {static_cast<char>(input->character & 0xFF), static_cast<char>((input->character >> 8) & 0xFF), 0};
  if (!typed[0]) return;
  // A lone lead byte stands for itself.
  const auto lead = static_cast<uint8_t>(typed[0]);
  if (lead < 129) typed[1] = 0;
  // A character of one byte that is not the mark-up's own is its escape.
  if (lead < 129 && lead != '#' && lead != '<' && lead != '>') {
    AppendText(typed);
  } else {
    const std::string text = EscapeChatMarkup(typed);
    AppendText(text.c_str());
  }
  SubmitIfLive();
}

void RichTextEdit::OnKeyDown(const InputSnapshot* input) {
  // The hint goes before the key acts, so Backspace or an arrow key does not work on the hint's
  // characters.
  if (hint_shown_) {
    Clear();
    hint_shown_ = false;
  }
  if (!OnKey(input->key_down, input->key_flags)) RichTextView::OnKeyDown(input->key_down, input->key_flags);
}

int RichTextEdit::OnKey(uint32_t key, uint32_t) {
  switch (key) {
    case kKeyBackspace:
      DeleteBackward();
      SubmitIfLive();
      return 1;
    case kKeyTab:
      FocusNext();
      return 1;
    case kKeyEnter:
      OnEnter();
      return 1;
    case kKeyEscape:
      DropFocus();
      return 1;
    case kKeyLeft:
      MoveCaretLeft();
      return 1;
    case kKeyUp:
      if (!RecallHistory(-1)) MoveCaretUp();
      return 1;
    case kKeyRight:
      MoveCaretRight();
      return 1;
    case kKeyDown:
      if (!RecallHistory(1)) MoveCaretDown();
      return 1;
    case kKeyDelete:
      DeleteForward();
      SubmitIfLive();
      return 1;
    case kKeyV:
      // A negative state means Ctrl is down. Without it the key is reported as not handled and
      // goes on to the view.
      if (plat::GetKeyState(kControlKey) >= 0) return 0;
      Paste();
      return 1;
    default:
      return 0;
  }
}

bool RichTextEdit::RecallHistory(int step) {
  const uint32_t style = GetStyleFlags();
  if (!(style & RTV_SINGLE_LINE) || !(style & RTE_HISTORY) || history_.empty()) return false;
  const size_t n = history_.size();
  // Steps round the ring without letting size_t drop below zero: with three entries and position
  // 0, Up gives (0 + 2) % 3 = 2 and Down gives 1.
  history_pos_ = (history_pos_ + (step < 0 ? n - 1 : 1)) % n;
  Clear();
  // The history holds plain text, so it has to be escaped again before AppendText reads it.
  const std::string text = EscapeChatMarkup(history_[history_pos_]);
  AppendText(text.c_str());
  // With the whole line selected, the next typed character replaces it.
  SelectAll();
  return true;
}

void RichTextEdit::OnEnter() {
  if ((GetStyleFlags() & RTV_SINGLE_LINE) && receiver_id_ && submit_code_) {
    Submit();
    if (hide_after_submit_) {
      Hide();
      Refresh();
    }
    return;
  }
  AppendText("\r\n");
}

void RichTextEdit::AddHistory(const std::string& text) {
  if (!(GetStyleFlags() & RTE_HISTORY) || (GetStyleFlags() & RTV_MASKED)) return;
  // Repeated and empty texts are kept too; the position moves to the newest entry.
  history_.push_back(text);
  history_pos_ = history_.size() - 1;
}

// The text lives for the call; the receiver copies what it keeps.
void RichTextEdit::Submit() {
  std::string text = GetText();
  AddHistory(text);
  // Read before the event goes out, so the wipe does not depend on what the receiver does to this
  // edit.
  const bool masked = (GetStyleFlags() & RTV_MASKED) != 0;
  EngineEvent event{receiver_id_, submit_code_, reinterpret_cast<uintptr_t>(text.c_str()),
                    reinterpret_cast<uintptr_t>(this)};
  if (receiver_id_ && submit_code_) SendEvent(&event);
  if (masked) plat::SecureWipe(text);
}

void RichTextEdit::SubmitIfLive() {
  if (GetStyleFlags() & RTE_LIVE) Submit();
}

void RichTextEdit::Paste() {
  RichTextView::Paste();
  SubmitIfLive();
}

// Cut to the room that is left before anything is built or laid out: a
// paste far over the limit costs no more than one that fits.
void RichTextEdit::PastePlain(std::string_view text) {
  if (max_length_ > 0) {
    int32_t room = max_length_ - GetLength();
    if (HasSelection()) {
      // The selection will be replaced, so its bytes count as room: limit 20, length 18 and 4
      // bytes selected leave 6.
      for (const RichTextCell* c = GetSelectionStart(); c && c != GetSelectionEnd(); c = c->next) room += CellLength(c);
    }
    if (room <= 0) {
      OnLengthLimit();
      return;
    }
    text = text.substr(0, GbkPrefixLength(text, size_t(room)));
  }
  RichTextView::PastePlain(text);
}

void RichTextEdit::FocusNext() {
  if (auto* next = FindObjectAs<RichTextEdit>(next_edit_id_)) next->TakeFocus();
}

void RichTextEdit::DropFocus() { SetFocus(0); }

void RichTextEdit::TakeFocus() {
  BringToFront();
  SetFocus(GetID());
  ShowCaret(GetCaretCell());
  if (hint_shown_) {
    Clear();
    hint_shown_ = false;
  }
}

// The colour typed text gets afterwards is the one it had before the hint.
void RichTextEdit::ShowHint(const char* text, uint32_t colour) {
  Clear();
  const uint32_t before = GetRunAttributes().colour;
  SetTextColour(colour);
  AppendText(text);
  // While this is set, GetText returns the hint like typed text; callers tell the two apart with
  // IsHintShown.
  hint_shown_ = true;
  SetTextColour(before);
}

void RichTextEdit::OnLeftDown(int32_t x, int32_t y) {
  RichTextView::OnLeftDown(x, y);
  if (hint_shown_) Clear();
}

// Two single-byte characters, one two-byte character and one object make 2 + 2 + 6 = 10.
int32_t RichTextEdit::GetLength() const { return GetCharacterBytes() + GetObjectCellCount() * kObjectLength; }

std::string RichTextEdit::GetText() const {
  std::string text;
  text.reserve(size_t(GetLength()));
  for (const RichTextCell* c = FirstCell(); c; c = c->next) {
    if (c->IsObject()) {
      text += kObjectText;
    } else {
      text.push_back(static_cast<char>(c->content[0]));
      if (c->flags & CELL_DOUBLE_BYTE) text.push_back(static_cast<char>(c->content[1]));
    }
  }
  return text;
}

// A selection is replaced before the room is measured, or a full edit with
// its text selected would refuse what should replace it.
void RichTextEdit::AppendText(const char* text) {
  if (!text || !*text) return;
  if (HasSelection()) {
    DeleteForward();
    ClearSelection();
  }
  if (max_length_ > 0 && GetLength() >= max_length_) {
    OnLengthLimit();
    return;
  }
  RichTextView::AppendText(text);
  if (max_length_ <= 0) return;
  int32_t length = GetLength();
  bool removed = false;
  // Text put in the middle pushes characters off the end; the caret stays
  // after what was put in.
  while (length > max_length_ && LastCell()) {
    // With a limit of 10 and a length of 11, dropping a one-byte cell leaves 10 and a two-byte one
    // leaves 9. Whole cells go, so no character is split.
    RichTextCell* last = LastCell();
    RichTextCell* caret = GetCaretCell();
    length -= CellLength(last);
    RemoveCells(last, last);
    // The caret must not keep pointing at a cell that has just been removed.
    SetCaretCell(caret == last ? nullptr : caret);
    removed = true;
  }
  if (removed) RequestRedraw();
}
