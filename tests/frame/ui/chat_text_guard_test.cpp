/*
 * Compares NeutraliseChatNoticeLine's output with a table: a leading decimal colour tag passes,
 * while other angle brackets gain a # in front.
 */
#include "frame/ui/chat/chat_text_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An unclosed tag such as <c=5 is no colour, so its bracket is escaped as well.
TEST(ChatNoticeLine, OnlyTheServersLeadingColourStaysMarkup) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<c=4210752>hello\r\n", "<c=4210752>hello\r\n"},
      {"<c=1><c=255>x", "<c=1>#<c=255#>x"},
      {"<c=>x", "#<c=#>x"},
      {"<c=12a>x", "#<c=12a#>x"},
      {"<e=l>http://evil.example/<>", "#<e=l#>http://evil.example/#<#>"},
      {"<c=1>#\xE0\xC5\xB9\xFE<", "<c=1>#\xE0\xC5\xB9\xFE#<"},  // a face code after it stays
      {"<c=12345678901>x", "#<c=12345678901#>x"},               // no colour has eleven digits
      {"<c=5", "#<c=5"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NeutraliseChatNoticeLine(c.in), c.out) << c.in;
}

}  // namespace
