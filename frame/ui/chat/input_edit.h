#pragma once
// The one-line edit of the safe-box fields: digit keys only, what is put in
// shown bold, and a byte limit. With its flags cleared it takes no keys and
// shows plain what its owner puts in (the keypad's masked display).
#include <cstdint>

#include "engine/objects/richtext/rich_text_edit.h"

class InputEdit : public RichTextEdit {
 public:
  static constexpr uint32_t kAcceptKeys = 0x1;
  static constexpr uint32_t kBold = 0x2;

  void AppendText(const char* text) override;
  void OnChar(const InputSnapshot* input) override;
  void OnKeyDown(const InputSnapshot* input) override;
  void SetFlags(uint32_t flags) { edit_flags_ = flags; }
  uint32_t GetFlags() const { return edit_flags_; }

  // The main row's digits and the numeric keypad's.
  static bool IsDigitKey(uint32_t virtual_key);

 private:
  uint32_t edit_flags_ = 7;
};
