#pragma once
// The engine's text-entry box: a rich-text view with a caret and key input,
// a byte limit that never splits a two-byte character, a hint text, a masked
// mode, a history of submitted lines, Tab order and submission to a receiver
// on Enter. Typed, pasted and recalled text is shown as it is, never read as
// mark-up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/richtext/rich_text_view.h"

// Style bits of the edit's own, in the view's style word.
inline constexpr uint32_t RTE_HISTORY = 0x40000;  // keep submitted texts and recall them with Up and Down
inline constexpr uint32_t RTE_LIVE = 0x100000;    // submit after every change

class RichTextEdit : public RichTextView {
 public:
  // What an embedded object counts and is written as.
  static constexpr const char* kObjectText = "[控件]";
  static constexpr int32_t kObjectLength = 6;

  RichTextEdit() = default;
  ~RichTextEdit() override;

  int OnEvent(const EngineEvent* event) override;
  // An edit never embeds pictures, animations or buttons from mark-up.
  int ParseItemTag(std::string_view) override { return 0; }
  // Within the byte limit: refused when full, cut from the end when over.
  void AppendText(const char* text) override;
  void OnLeftDown(int32_t x, int32_t y) override;
  void PastePlain(std::string_view text) override;

  using RichTextView::Create;
  using RichTextView::OnKeyDown;
  virtual void Create(int32_t width, int32_t height, uint32_t style);
  virtual void SetSubmitTarget(uint32_t receiver_id, uint32_t code, int hide_after_submit);
  // 1 when the key was handled.
  virtual int OnKey(uint32_t key, uint32_t flags);
  virtual void OnEnter();
  virtual void Submit();
  virtual void AddHistory(const std::string& text);
  virtual void OnChar(const InputSnapshot* input);
  virtual void OnKeyDown(const InputSnapshot* input);
  virtual void Paste();
  virtual void FocusNext();
  virtual void DropFocus();
  // Input met a full edit; for derived edits.
  virtual void OnLengthLimit() {}
  // The text as typed: objects as "[控件]", the real characters also when masked.
  virtual std::string GetText() const;
  virtual int32_t GetLength() const;
  virtual void SetMasked(int on);
  virtual void SetNextEdit(RichTextEdit* edit);
  virtual void TakeFocus();
  virtual void DisableInput();
  virtual void EnableInput();
  virtual void ShowHint(const char* text, uint32_t colour);
  // 0 or less: no limit.
  void SetMaxLength(int32_t n) { max_length_ = n; }

  int32_t GetMaxLength() const { return max_length_; }
  bool IsHintShown() const { return hint_shown_; }
  const std::vector<std::string>& GetHistory() const { return history_; }
  size_t GetHistoryPosition() const { return history_pos_; }
  uint32_t GetSubmitReceiver() const { return receiver_id_; }
  // Forgets the submitted lines, their bytes overwritten first.
  void WipeHistory();

 private:
  // Up (-1) or Down (+1) through the history; false when it does not apply.
  bool RecallHistory(int step);
  void SubmitIfLive();

  bool hint_shown_ = false;
  bool hide_after_submit_ = false;
  uint32_t next_edit_id_ = 0;
  uint32_t receiver_id_ = 0;
  uint32_t submit_code_ = 0;
  std::vector<std::string> history_;
  size_t history_pos_ = 0;
  int32_t max_length_ = -1;
};
