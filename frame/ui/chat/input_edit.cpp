#include "frame/ui/chat/input_edit.h"

#include <string>

#include "engine/objects/richtext/chat_markup_text.h"

bool InputEdit::IsDigitKey(uint32_t key) { return (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69); }

void InputEdit::AppendText(const char* text) {
  if (!text || !*text) return;
  if (GetMaxLength() > 0 && GetLength() >= GetMaxLength()) return;
  // What comes in is text, never mark-up; only the bold wrapping is ours.
  // Typed characters are digits, which escaping leaves as they are.
  std::string plain = EscapeChatMarkup(text);
  if (edit_flags_ & kBold) plain = "<e=b>" + plain + "<>";
  RichTextEdit::AppendText(plain.c_str());
}

void InputEdit::OnChar(const InputSnapshot* input) {
  if (!input || !(edit_flags_ & kAcceptKeys)) return;
  // A character may come after its key went up (an input method, text typed
  // or pasted in one go): with no key held, the character alone decides.
  if (input->key_down != 0 && !IsDigitKey(input->key_down)) return;
  const uint32_t c = input->character & 0xFF;
  if (c < '0' || c > '9') return;
  RichTextEdit::OnChar(input);
}

void InputEdit::OnKeyDown(const InputSnapshot* input) {
  if (!input || !(edit_flags_ & kAcceptKeys)) return;
  RichTextEdit::OnKeyDown(input);
}
