/*
 * Adds chat-specific steps to the engine's rich-text view: reading mark-up, painting the
 * background and opening links. ParseTagAttributes may raise link_follows_, and ContinueAfterTag,
 * called next with the position after the tag, then lays out the text up to "<>" as a link. Item
 * tags holding '#' become animated pictures, and the rest go to the base class. OpenUrl takes text
 * starting with '/' as a folder, which must resolve to a place under the temporary or replay
 * folder, and passes other text to the browser once the platform check accepts it.
 */
#include "frame/ui/chat/chat_rich_text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/core/util/engine_log.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_item.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace {

constexpr uint32_t kLinkColour = 0xFF0000;
constexpr const char* kRunFace = "宋体";

// The leading decimal digits after `key`, or -1 when the key is missing.
int32_t KeyNumber(std::string_view inner, std::string_view key) {
  const size_t at = inner.find(key);
  if (at == std::string_view::npos) return -1;
  int64_t v = 0;
  // Growth stops once v reaches INT32_MAX, so the 64-bit value cannot overflow: ten nines stop at
  // 9999999999 and are returned as 2147483647. A key with no digits after it gives 0, not -1.
  for (size_t i = at + key.size(); i < inner.size() && inner[i] >= '0' && inner[i] <= '9'; ++i)
    if (v < INT32_MAX) v = v * 10 + (inner[i] - '0');
  return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

bool Has(std::string_view inner, std::string_view key) { return inner.find(key) != std::string_view::npos; }

}  // namespace

int ChatRichText::ParseTagAttributes(std::string_view inner) {
  int answer = RichTextView::ParseTagAttributes(inner);
  const int32_t max = GetMaxFontSize();
  // Twips to pixels at 96 dpi; "size=" in the same tag wins.
  const int32_t twips = KeyNumber(inner, "s=");
  // 240 twips give 240 * 96 / 1440 = 16 pixels. The product is 64-bit because KeyNumber can return
  // INT32_MAX.
  if (twips >= 0 && !Has(inner, "size=")) {
    SetFontSize(std::min<int64_t>(int64_t(twips) * 96 / 1440, max));
    answer = 1;
  }
  // Runs after the size is settled, so a bold 16-pixel run becomes 17, still held to the maximum.
  if (answer && (GetRunAttributes().flags & CELL_BOLD))
    SetFontSize(std::min(GetRunAttributes().font_size + 1, max));
  if ((Has(inner, "e=l") || Has(inner, "url=l")) && (GetStyleFlags() & RTV_LIVE_LINKS)) {
    link_follows_ = true;
    answer = 1;
  }
  return answer;
}

// Returns where parsing goes on: `after` unchanged when no link is made, else the position past
// "<>". In "<e=l>abc<>x" `after` is 5, the '<' is at 8 and the result is 10, the 'x'.
size_t ChatRichText::ContinueAfterTag(std::string_view text, size_t after) {
  if (!link_follows_) return after;
  // Cleared before the checks, so a failed attempt does not turn the text after some later tag
  // into a link.
  link_follows_ = false;
  // The tag's '>' must not stand right after its '<'.
  if (after < 2 || text[after - 2] == '<') return after;
  // The very next '<' has to begin "<>"; another tag in between means no link, and the text is
  // parsed as usual.
  const size_t lt = text.find('<', after);
  if (lt == std::string_view::npos || lt + 1 >= text.size() || text[lt + 1] != '>') return after;
  const std::string address(text.substr(after, lt - after));
  if (address.empty()) return after;
  RunAttributes run = GetRunAttributes();
  const RunAttributes saved = run;
  run.colour = kLinkColour;
  SetRunAttributes(run);
  AppendLinkRun(address.c_str(), address.c_str(), "");
  SetRunAttributes(saved);
  return lt + 2;
}

// The first byte is skipped and the next four are the name, hence the minimum of five. Returns 0
// when there is no such picture or the item cannot be registered, and 1 once the item exists, even
// if no cell could be made for it.
int ChatRichText::ParseItemTag(std::string_view inner) {
  if (!Has(inner, "#")) return RichTextView::ParseItemTag(inner);
  if (inner.size() < 5) return 0;
  const std::string name(inner.substr(1, 4));
  const std::string picture = "qzf" + name;
  ImageDesc desc;
  GetImageDesc(&desc, picture.c_str(), 0);
  if (!desc.image) return 0;
  auto* item = new RichTextItem;
  Register(item);
  if (!item->IsRegistered()) {
    // Deleted directly while unregistered; after registration the item is removed through
    // DestroyObject instead.
    delete item;
    return 0;
  }
  item->CreateAnimation(picture.c_str(), 0, 0);
  item->SetPlaceholder(("#" + name).c_str());
  RichTextCell* cell = AppendItem(item);
  if (!cell) {
    DestroyObject(item, 1);
    return 1;
  }
  AppendCell(cell);
  return 1;
}

void ChatRichText::DrawFaceImage(ImageDesc desc, int32_t x, int32_t y, int32_t width, int32_t height) {
  Canvas* face = GetFaceCanvas();
  if (!face || !desc.image) return;
  const int32_t p = desc.width;
  if (width > p && p > 0) {
    // Both ends at their own width, a two-column slice from the middle stretched between.
    const int32_t q = p / 2;
    // A picture 100 wide drawn 300 wide gets ends of 50 and a middle of 200. At width 1 the ends
    // are empty and the single column fills the whole width.
    ImageDesc part = desc;
    part.width = q;
    face->DrawImage(&part, x, y, q, height, 0.0, 1.0);
    ImageDesc slice = desc;
    slice.left = desc.left + q;
    slice.width = std::min(2, p - q);
    face->DrawImage(&slice, x + q, y, width - 2 * q, height, 0.0, 1.0);
    ImageDesc right = desc;
    right.left = desc.left + p - q;
    right.width = q;
    face->DrawImage(&right, x + width - q, y, q, height, 0.0, 1.0);
  } else {
    face->DrawImage(&desc, x, y, width, height, 0.0, 1.0);
  }
  face->Refresh();
}

namespace {

// A folder as the program names it (GBK, '\\' or '/'), or as a link that
// copied the disk's name holds it: the existing folder, resolved.
std::optional<std::filesystem::path> ExistingFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::string as_is = path;
  for (char& c : as_is)
    if (c == '\\') c = '/';
  // A relative path would depend on the working directory, so only absolute ones are looked up.
  if (as_is.empty() || as_is[0] != '/') return std::nullopt;
  for (const std::string& candidate : {plat::ToNativePath(path), as_is}) {
    std::error_code ec;
    fs::path resolved = fs::canonical(fs::path(candidate), ec);
    if (!ec && fs::is_directory(resolved, ec) && !ec) return resolved;
  }
  return std::nullopt;
}

}  // namespace

std::string ChatRichText::LocalFolderToOpen(const std::string& address, const std::vector<std::string>& roots) {
  const std::optional<std::filesystem::path> found = ExistingFolder(address);
  if (!found) return {};
  const std::filesystem::path& target = *found;
  for (const std::string& folder : roots) {
    const std::optional<std::filesystem::path> root_found = ExistingFolder(folder);
    if (!root_found) continue;
    const std::filesystem::path& root = *root_found;
    // Inside the folder, by whole path components, after every link is resolved.
    bool inside = true;
    auto t = target.begin();
    // Comparing components lets "/a/tmp" admit itself and "/a/tmp/x" but not "/a/tmp2", which a
    // plain prefix test would accept.
    for (auto r = root.begin(); inside && r != root.end(); ++r, ++t)
      inside = t != target.end() && *t == *r;
    // The resolved path is returned, not the link's text, so the folder opened is the one that was
    // compared.
    if (inside) return target.string();
  }
  return {};
}

void ChatRichText::OpenUrl(const char* text) {
  const std::string address = text ? text : "";
  if (!address.empty() && address[0] == '/') {
    SidePanelServices& services = GetSidePanelServices();
    const std::string folder = LocalFolderToOpen(address, {services.GetTempDir(), services.GetReplayDir()});
    if (folder.empty())
      WriteGameLog("ChatRichText::OpenUrl---->a local link outside the temporary and replay folders, not opened");
    else if (!services.OpenFolder(folder))
      WriteGameLog("ChatRichText::OpenUrl---->the folder could not be opened");
    return;
  }
  if (!plat::IsOpenableUrl(address)) {
    WriteGameLog("ChatRichText::OpenUrl---->not an http or https link, not opened");
    return;
  }
  GetFrameServices().OpenUrlInBrowser(address, 1);
}

void ChatRichText::OnFocusLost() {
  RichTextView::OnFocusLost();
  ClearSelection();
}

void ChatRichText::ResetRunStyle() {
  // Set before the run is copied, so writing the copy back below keeps the new colour.
  SetTextColour(0);
  RunAttributes run = GetRunAttributes();
  const bool plain = run.font_size == kRunHeight && !(run.flags & (CELL_BOLD | CELL_ITALIC | CELL_UNDERLINE)) &&
                     std::strncmp(run.face, kRunFace, sizeof run.face) == 0;
  if (plain) return;
  run.font_size = kRunHeight;
  run.flags &= ~uint32_t(CELL_BOLD | CELL_ITALIC | CELL_UNDERLINE);
  SetRunAttributes(run);
  // Comes after SetRunAttributes, because the copy written there still holds the old face name.
  SetFaceName(kRunFace);
}
