// Items and links in rich text: placeholders, button frames and clicks, the
// pointer feedback, link notifications that outlive the run they came from,
// hover pictures, and objects going with their cells.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/richtext/rich_text_link.h"
#include "tests/engine/objects/rich_text_test_env.h"

namespace {

// Copies the text of every click command while it is still valid.
class ClickReceiver : public EngineObject {
 public:
  // param1 must hold the address of a zero-ended string, since it is cast and copied without a
  // check. Hover codes are kept in arrival order. Other events are swallowed, and 1 is returned
  // for all of them.
  int OnEvent(const EngineEvent* e) override {
    if (e->code == RichTextItem::kCmdClick) texts.push_back(reinterpret_cast<const char*>(e->param1));
    if (e->code == EVENT_HOVER_ON || e->code == EVENT_HOVER_OFF) hovers.push_back(e->code);
    return 1;
  }
  std::vector<std::string> texts;
  std::vector<uint32_t> hovers;
};

class RichTextItemTest : public RichTextTest {
 protected:
  // Callers use the returned object's ID as a click receiver, so it is registered before it is
  // handed back. The name matters only to code that looks an object up by name, as the pointer
  // feedback does with "object_cursor".
  ClickReceiver* MakeReceiver(const char* name = nullptr) {
    auto* r = new ClickReceiver;
    owner_->Register(r);
    if (name) r->SetName(name);
    return r;
  }
  // A button item on a four-frame image, as the mark-up makes it.
  RichTextItem* MakeButton(uint32_t receiver) {
    auto* item = new RichTextItem;
    owner_->Register(item);
    item->CreateButton("no such image", receiver, 0, 0);
    // No image pack here: give the face the test image.
    auto* face = dynamic_cast<Picture*>(item->GetFace());
    // The four frames of this image are what Frame() tells apart, so without it the button's
    // states could not be checked.
    if (face) face->SetImageDesc(&image_.desc, 1);
    item->SetClickText("click me");
    return item;
  }
  // Only for items whose face is a Picture, such as those from MakeButton: the cast is used
  // without a null check.
  int32_t Frame(RichTextItem* item) { return dynamic_cast<Picture*>(item->GetFace())->GetFrameIndex(); }
  // Calls OnEvent directly, so the target has reacted when this returns. Only what the target
  // posts in turn has to wait for Settle.
  void Send(GameObject* target, uint32_t code) {
    EngineEvent e{target->GetID(), code, 0, 0};
    target->OnEvent(&e);
  }
};

TEST_F(RichTextItemTest, PlaceholdersNameWhatTheItemIs) {
  // No Create call is made on this one, so it has no kind and no face: the placeholder is the
  // unknown one and the face ID falls back to the item's own.
  auto* unknown = new RichTextItem;
  owner_->Register(unknown);
  EXPECT_EQ(unknown->GetPlaceholder(), "[未知物体]");
  EXPECT_EQ(unknown->GetFaceId(), unknown->GetID());
  auto* picture = new RichTextItem;
  owner_->Register(picture);
  picture->CreatePicture(image_.desc, 0, 0);
  EXPECT_EQ(picture->GetPlaceholder(), "[图片]");
  EXPECT_EQ(picture->GetItemWidth(), 40);  // the image's own size
  EXPECT_EQ(picture->GetItemHeight(), 20);
  EXPECT_NE(picture->GetFaceId(), picture->GetID());
  auto* sized = new RichTextItem;
  owner_->Register(sized);
  // Zero means the image's own size, for each dimension by itself: 16, 0 on the 40 x 20 image
  // gives 16 x 20.
  sized->CreatePicture(image_.desc, 16, 0);
  EXPECT_EQ(sized->GetItemWidth(), 16);
  EXPECT_EQ(sized->GetItemHeight(), 20);
  auto* animation = new RichTextItem;
  owner_->Register(animation);
  animation->CreateAnimation("no such image", 0, 0);
  EXPECT_EQ(animation->GetPlaceholder(), "[动画]");
  ClickReceiver* r = MakeReceiver();
  EXPECT_EQ(MakeButton(r->GetID())->GetPlaceholder(), "[按钮]");
}

TEST_F(RichTextItemTest, AButtonShowsItsStatesAndPostsItsClickText) {
  ClickReceiver* r = MakeReceiver();
  RichTextItem* item = MakeButton(r->GetID());
  struct Step {
    uint32_t code;
    // The frame expected right after the event: 0 at rest, 1 under the pointer, 2 pressed, 3
    // disabled. Enabling ends on 1, not 0, although the pointer left before.
    int32_t frame;
    // A running total, not a count for the step: it stays 1 after the one click, so a later event
    // that posted again would show.
    size_t clicks;
  } steps[] = {
      {EVENT_MOUSE_ENTER, 1, 0}, {EVENT_LBUTTON_DOWN, 2, 0}, {EVENT_LBUTTON_CLICK, 1, 1},
      {EVENT_MOUSE_LEAVE, 0, 1}, {EVENT_DISABLED, 3, 1},     {EVENT_ENABLED, 1, 1},
  };
  for (const Step& s : steps) {
    Send(item, s.code);
    EXPECT_EQ(Frame(item), s.frame) << s.code;
    // Posted, not sent: it arrives on the next run.
    Settle(1);
    EXPECT_EQ(r->texts.size(), s.clicks) << s.code;
  }
  EXPECT_EQ(r->texts[0], "click me");
  Send(item, EVENT_DISABLED);
  EXPECT_FALSE(item->IsInputEnabled());
  Send(item, EVENT_ENABLED);
  EXPECT_TRUE(item->IsInputEnabled());
}

// The click text travels as a copy: the item may be gone when it arrives.
TEST_F(RichTextItemTest, AClickOutlivesTheItem) {
  ClickReceiver* r = MakeReceiver();
  RichTextItem* item = MakeButton(r->GetID());
  Send(item, EVENT_LBUTTON_CLICK);
  objects_->RemoveObject(item->GetID());
  Settle(1);
  // Stops the test here if nothing came, because the next line indexes the first text.
  ASSERT_EQ(r->texts.size(), 1u);
  EXPECT_EQ(r->texts[0], "click me");
}

TEST_F(RichTextItemTest, PointerFeedbackGoesToTheCursorObjectWhenThereIsOne) {
  ClickReceiver* r = MakeReceiver();
  RichTextItem* item = MakeButton(r->GetID());
  // Made after the item, so the item has to look the cursor object up when the pointer event
  // comes, not when it is created.
  ClickReceiver* cursor = MakeReceiver("object_cursor");
  Send(item, EVENT_MOUSE_ENTER);
  Send(item, EVENT_MOUSE_LEAVE);
  // No Settle before this: the hover events reach the cursor object within the call, unlike the
  // posted clicks.
  EXPECT_EQ(cursor->hovers, (std::vector<uint32_t>{EVENT_HOVER_ON, EVENT_HOVER_OFF}));
  auto* link = new RichTextLink;
  owner_->Register(link);
  link->OnHover();
  EXPECT_EQ(cursor->hovers.size(), 3u);
}

TEST_F(RichTextItemTest, ViewSizeEventsReachTheItem) {
  // Takes half of the view width it is told, so the cell's width shows whether the item's answer
  // was used: 100 gives 50, and 60 gives 30.
  class Fitting : public RichTextItem {
   public:
    void OnViewSize(int32_t w, int32_t h) override {
      seen_w = w;
      seen_h = h;
      SetSize(w / 2, 10);
    }
    int32_t seen_w = 0, seen_h = 0;
  };
  RecordingView* v = MakeView(100, 40, 0x200);
  auto* item = new Fitting;
  v->Register(item);
  item->CreatePicture(image_.desc, 200, 10);  // wider than the view
  v->AppendObject(item);
  EXPECT_EQ(item->seen_w, 100);
  EXPECT_EQ(item->seen_h, 40);
  // The cell has the width set inside OnViewSize, not the picture's 200, so the item must be told
  // the view size before its cell is measured.
  EXPECT_EQ(v->FirstCell()->width, 50);
  v->ResizeView(60, 40);
  EXPECT_EQ(item->seen_w, 60);
  EXPECT_EQ(v->FirstCell()->width, 30);
}

TEST_F(RichTextItemTest, LinkRunsAreBoundToTheirLinkAndItsTextArrivesAfterAClear) {
  RecordingView* v = MakeView(200, 50, RTV_LIVE_LINKS | 0x200);
  v->SetTextColour(0x123456);
  v->AppendText("see ");
  v->AppendLinkRun("https://example.com/a", "here", "");
  v->CommitPendingCells();
  const std::vector<RichTextCell*> c = Cells(v);
  // "see " fills cells 0 to 3 and "here" cells 4 to 7, so the link starts at 4 and ends at 7.
  ASSERT_EQ(c.size(), 8u);
  // Comparing with the whole mask demands all three flags; a plain non-zero test would pass with
  // one.
  EXPECT_EQ(c[4]->flags & (CELL_LINK | CELL_LINK_START | CELL_UNDERLINE), uint32_t(CELL_LINK | CELL_LINK_START | CELL_UNDERLINE));
  EXPECT_EQ(c[7]->flags & CELL_LINK_END, uint32_t(CELL_LINK_END));
  EXPECT_EQ(c[5]->colour, 0xFF0000u);
  EXPECT_EQ(v->GetRunAttributes().colour, 0x123456u);  // put back after the run
  EXPECT_EQ(v->GetRunAttributes().flags, 0u);
  auto* link = dynamic_cast<RichTextLink*>(v->BoundObject(c[4]));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLinkText(), "https://example.com/a");
  EXPECT_EQ(link->GetReceiverId(), v->GetID());
  // The run and its link go before the notification is delivered.
  link->Notify();
  // The ID is taken before Clear, as the link may not be touched through its pointer afterwards.
  const uint32_t link_id = link->GetID();
  v->Clear();
  EXPECT_EQ(v->GetBoundCount(), 0u);
  Settle();
  EXPECT_EQ(v->FindObject(link_id), nullptr);
  // The link is gone, yet its text arrives whole and once, so the notification cannot depend on
  // the link's own string.
  EXPECT_EQ(v->opened, (std::vector<std::string>{"https://example.com/a"}));
}

TEST_F(RichTextItemTest, ALinkWithoutTextPostsNothingAndPlainViewsMakeNoLinks) {
  RecordingView* v = MakeView(200, 50, RTV_LIVE_LINKS | 0x200);
  auto* empty = new RichTextLink;
  v->Register(empty);
  empty->Set("", "", v->GetID());
  empty->Notify();
  Settle();
  EXPECT_TRUE(v->opened.empty());
  // Without live links the shown text is plain.
  RecordingView* plain = MakeView(200, 50, 0x200);
  // Counted after the view is made, so the objects a view brings with it do not blur the
  // comparison.
  const uint32_t objects = objects_->GetObjectCount();
  plain->AppendLinkRun("x", "here", "");
  plain->CommitPendingCells();
  EXPECT_EQ(objects_->GetObjectCount(), objects);
  EXPECT_EQ(plain->GetCellCount(), 4);
  EXPECT_EQ(plain->FirstCell()->flags & CELL_LINK, 0u);
  // A run that shows nothing makes no link object.
  v->AppendLinkRun("x", "", "");
  v->CommitPendingCells();
  // The empty link registered above does not count here: it was never bound to a cell.
  EXPECT_EQ(v->GetBoundCount(), 0u);
}

TEST_F(RichTextItemTest, TheHoverPictureFadesInOverTheViewAndGoesWithTheLink) {
  RecordingView* v = MakeView(200, 50, RTV_LIVE_LINKS | 0x200);
  auto* link = new RichTextLink;
  v->Register(link);
  // The second text is what gives the link a hover picture; it starts hidden.
  link->Set("x", "some picture", v->GetID());
  Picture* p = link->GetHoverPicture();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsShown());
  link->ShowPicture(0, 0);
  EXPECT_TRUE(p->IsShown());
  EXPECT_DOUBLE_EQ(p->GetX(), v->GetSurface()->GetX());
  EXPECT_DOUBLE_EQ(p->GetY(), v->GetSurface()->GetY());
  EXPECT_DOUBLE_EQ(p->GetZ(), link->GetZ() + 1);
  EXPECT_LT(p->GetAlpha(), 0.5);
  // The bound of 100 rounds makes a fade that never finishes fail the check below instead of
  // hanging the test.
  for (int i = 0; i < 100 && p->GetAlpha() < 1.0; ++i) Deliver();
  EXPECT_NEAR(p->GetAlpha(), 1.0, 1e-9);
  link->HidePicture();
  EXPECT_FALSE(p->IsShown());
  // Kept because the picture is destroyed along with its link, after which only a lookup by ID is
  // possible.
  const uint32_t picture_id = p->GetID();
  objects_->RemoveObject(link->GetID());
  Settle();
  EXPECT_EQ(v->FindObject(picture_id), nullptr);
}

TEST_F(RichTextItemTest, RemovingAnItemCanKeepIt) {
  RecordingView* v = MakeView(200, 50, 0x200);
  RichTextItem* items[2];
  // A reference to the array slot, so that each new item is stored in items for use after the
  // loop.
  for (RichTextItem*& item : items) {
    item = new RichTextItem;
    v->Register(item);
    item->CreatePicture(image_.desc, 10, 10);
    v->AppendObject(item);
  }
  const uint32_t kept = items[0]->GetID(), gone = items[1]->GetID();
  // Both calls take the item's cell out. The second argument decides about the object: 0 leaves it
  // registered, 1 destroys it.
  v->RemoveItem(kept, 0);
  v->RemoveItem(gone, 1);
  v->RemoveItem(12345, 1);  // no cell holds it: nothing
  Settle();
  EXPECT_EQ(v->GetCellCount(), 0);
  EXPECT_NE(v->FindObject(kept), nullptr);
  EXPECT_EQ(v->FindObject(gone), nullptr);
}

TEST_F(RichTextItemTest, ObjectsDestroyedElsewhereArePassedOver) {
  RecordingView* v = MakeView(200, 50, 0x200);
  auto* item = new RichTextItem;
  v->Register(item);
  item->CreatePicture(image_.desc, 10, 10);
  v->AppendObject(item);
  v->AppendText("x");
  // Drawing is what attaches the item, so this has to come before the count of attached objects.
  v->Redraw(0);
  ASSERT_EQ(v->GetAttachedObjects().size(), 1u);
  // Removed behind the view's back: its cell stays and now names an object that no longer exists.
  // The redraw, resize and Clear below must each cope with that.
  objects_->RemoveObject(item->GetID());
  v->Redraw(1);
  EXPECT_TRUE(v->GetAttachedObjects().empty());
  v->ResizeView(150, 50);
  // The orphaned cell still counts beside the "x"; only Clear takes it away.
  EXPECT_EQ(v->GetCellCount(), 2);
  v->Clear();
  EXPECT_EQ(v->GetCellCount(), 0);
}

TEST_F(RichTextItemTest, DraggingTheFaceMovesTheViewUntilSwitchedOff) {
  RecordingView* v = MakeView(200, 50, 0x200);
  GameObject* face = v->GetFaceCanvas();
  v->SetDraggable(1);
  // Dragging is nothing but an event route on the face canvas: a left-button drag there is passed
  // to the view as a move. Switching it off removes the route, so the lookup then gives null.
  const EngineEvent* route = face->FindEventRoute(EVENT_LBUTTON_DRAG);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->target, v->GetID());
  EXPECT_EQ(route->code, EVENT_MOVE_BY);
  v->SetDraggable(0);
  EXPECT_EQ(face->FindEventRoute(EVENT_LBUTTON_DRAG), nullptr);
}

}  // namespace
