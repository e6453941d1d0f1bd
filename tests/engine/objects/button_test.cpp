// The image button over synthetic pointer and key input: its frames, state
// sounds, cursor feedback and click event.
#include "engine/objects/button.h"

#include <gtest/gtest.h>

#include "tests/engine/objects/widget_test_env.h"

namespace {

using ButtonTest = WidgetTest;

// The button starts on frame 0, and its width and height are those of its face.
TEST_F(ButtonTest, CreateShowsTheNormalFrameAndTakesTheFacesGeometry) {
  Button* b = MakeButton();
  EXPECT_EQ(b->GetType(), 8);
  EXPECT_EQ(b->GetFrame(), 0);
  EXPECT_EQ(b->GetWidth(), 40);
  EXPECT_EQ(b->GetHeight(), 20);
  EXPECT_TRUE(b->HitFace(100, 100));
  // A face 40 wide whose left edge was at x = 100 would contain x = 130, so this miss shows that
  // the button's position is not its left edge.
  EXPECT_FALSE(b->HitFace(130, 100));
}

// One full pass takes the frame through 0, 1, 2, 1, 0: hover, press, release over the face, leave.
// The click is counted on the release, so it is still 0 while frame 2 shows.
TEST_F(ButtonTest, HoverPressAndReleaseInsideClickOnce) {
  Button* b = MakeButton();
  Move(100, 100);
  EXPECT_EQ(b->GetFrame(), 1);
  Press(100, 100);
  EXPECT_EQ(b->GetFrame(), 2);
  EXPECT_EQ(Clicks(), 0);
  Release(100, 100);
  EXPECT_EQ(b->GetFrame(), 1);
  // This has to be an ASSERT, because events.back() below is undefined on an empty list.
  ASSERT_EQ(Clicks(), 1);
  const EngineEvent& e = owner_->events.back();
  // The event is addressed to the owner, not to the button that sends it.
  EXPECT_EQ(e.target, owner_->GetID());
  EXPECT_EQ(e.param1, 5u);
  EXPECT_EQ(e.param2, 6u);
  Move(300, 300);
  EXPECT_EQ(b->GetFrame(), 0);
}

TEST_F(ButtonTest, ReleaseOutsideSendsNothing) {
  Button* b = MakeButton();
  Move(100, 100);
  Press(100, 100);
  Move(300, 300);  // the held mouse button keeps the hover on the face
  EXPECT_EQ(b->GetFrame(), 2);
  Release(300, 300);
  EXPECT_EQ(Clicks(), 0);
  // Releasing away from the face goes straight from frame 2 to frame 0, without showing the hover
  // frame.
  EXPECT_EQ(b->GetFrame(), 0);
}

TEST_F(ButtonTest, FireOnPressSendsOnThePressOnly) {
  Button* b = MakeButton();
  b->SetFireOnPress();
  Move(100, 100);
  Press(100, 100);
  EXPECT_EQ(Clicks(), 1);
  Release(100, 100);
  EXPECT_EQ(Clicks(), 1);
  // Back in release mode a whole click adds exactly one, 1 + 1 = 2. If press and release both
  // sent, the count would be 3.
  b->ClearFireOnPress();
  Click(100, 100);
  EXPECT_EQ(Clicks(), 2);
}

// The zero code is tried on each route to sending: on release, on press and through a direct
// FireClick.
TEST_F(ButtonTest, AZeroCodeIsNeverSent) {
  Button* b = MakeButton();
  EngineEvent none{owner_->GetID(), 0, 0, 0};
  b->SetClickEvent(&none);
  Click(100, 100);
  b->SetFireOnPress();
  Click(100, 100);
  b->FireClick();
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(ButtonTest, DisabledShowsFrameThreeAndIgnoresThePointer) {
  Button* b = MakeButton();
  b->Enable(0);
  EXPECT_EQ(b->GetFrame(), 3);
  EXPECT_FALSE(b->IsInputEnabled());
  Click(100, 100);
  EXPECT_EQ(b->GetFrame(), 3);
  EXPECT_EQ(Clicks(), 0);
  // A click that still arrives (queued before the disable) does nothing.
  InputSnapshot s;
  s.pointer_x = 100;
  s.pointer_y = 100;
  // Handing the event straight to OnEvent bypasses pointer delivery, so the button's own disabled
  // check is what is tested. The event carries only the address of the snapshot, which must stay
  // alive during the call.
  EngineEvent late{b->GetID(), EVENT_LBUTTON_CLICK, 0, reinterpret_cast<uintptr_t>(&s)};
  EXPECT_EQ(b->OnEvent(&late), 0);
  EXPECT_EQ(Clicks(), 0);
  b->Enable(1);
  EXPECT_EQ(b->GetFrame(), 0);  // the pointer is elsewhere
  Move(100, 100);
  // The pointer does not move between these two calls, so frame 1 has to come from Enable itself
  // and not from a new hover.
  b->Enable(0);
  b->Enable(1);
  EXPECT_EQ(b->GetFrame(), 1);  // the pointer is over the face
}

TEST_F(ButtonTest, HeldDownIgnoresEnterAndLeave) {
  Button* b = MakeButton();
  b->SetDown(1);
  EXPECT_TRUE(b->IsDown());
  EXPECT_EQ(b->GetFrame(), 2);
  Move(100, 100);
  EXPECT_EQ(b->GetFrame(), 2);
  Move(300, 300);
  EXPECT_EQ(b->GetFrame(), 2);
  Move(100, 100);
  // Letting go picks the frame by where the pointer is now: 1 over the face here, 0 after it has
  // left below. Enter and leave are therefore still tracked while the button is held down.
  b->SetDown(0);
  EXPECT_EQ(b->GetFrame(), 1);
  b->SetDown(1);
  Move(300, 300);
  b->SetDown(0);
  EXPECT_EQ(b->GetFrame(), 0);
  // ShowPressed changes only the frame. IsDown stays false, unlike after SetDown(1).
  b->ShowPressed();
  EXPECT_EQ(b->GetFrame(), 2);
  EXPECT_FALSE(b->IsDown());
  b->ShowNormal();
  EXPECT_EQ(b->GetFrame(), 0);
}

// Sounds are indexed by the state entered: 0 on leaving, 1 on hover, 2 on press. Indices outside 0
// to 3 are ignored when set and read back as an empty name.
TEST_F(ButtonTest, StateSoundsByName) {
  LoadSounds();
  Button* b = MakeButton();
  b->SetSound(0, "SndLeave");
  b->SetSound(1, "SndTouchButton");
  b->SetSound(2, "SndHitButton");
  b->SetSound(3, "SndNever");
  b->SetSound(4, "SndOutOfRange");
  b->SetSound(-1, "SndOutOfRange");
  Click(100, 100);
  Move(300, 300);
  // The release returns to frame 1 but does not repeat the hover sound, so each name appears once.
  EXPECT_EQ(sounds_->played, (std::vector<std::string>{"SndTouchButtonx1", "SndHitButtonx1", "SndLeavex1"}));
  EXPECT_EQ(b->GetSound(3), "SndNever");
  EXPECT_EQ(b->GetSound(4), "");
  // Empty names play nothing.
  sounds_->played.clear();
  b->SetSound(1, "");
  Move(100, 100);
  EXPECT_TRUE(sounds_->played.empty());
}

TEST_F(ButtonTest, SoundsWithoutTheSoundModuleDoNothing) {
  Button* b = MakeButton();
  b->SetSound(1, "SndTouchButton");
  b->SetSound(2, "SndHitButton");
  Click(100, 100);
  EXPECT_EQ(b->GetFrame(), 1);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonTest, HoverCursorFallsBackToTheSystemHand) {
  Button* b = MakeButton();
  b->SetHoverCursor(1);
  EXPECT_EQ(b->GetHoverCursor(), 1);
  Move(100, 100);
  EXPECT_EQ(input_->GetCursorShape(), plat::LoadCursor(plat::SystemCursor::kHand));
  Move(300, 300);
  EXPECT_EQ(input_->GetCursorShape(), plat::LoadCursor(plat::SystemCursor::kArrow));
}

TEST_F(ButtonTest, HoverCursorObjectGetsTheHoverEvents) {
  auto* cursor = new Receiver;
  objects_->AddObject(cursor, nullptr);
  // With an object of this name present, hovering is reported to it as events. The test above adds
  // no such object and gets the system hand.
  cursor->SetName("object_cursor");
  Button* b = MakeButton();
  Move(100, 100);  // no hover cursor: nothing
  Move(300, 300);
  EXPECT_TRUE(cursor->events.empty());
  b->SetHoverCursor(1);
  const plat::HCURSOR before = input_->GetCursorShape();
  Move(100, 100);
  Move(300, 300);
  ASSERT_EQ(cursor->events.size(), 2u);
  EXPECT_EQ(cursor->events[0].code, EVENT_HOVER_ON);
  EXPECT_EQ(cursor->events[0].target, cursor->GetID());
  EXPECT_EQ(cursor->events[1].code, EVENT_HOVER_OFF);
  EXPECT_EQ(input_->GetCursorShape(), before);
}

TEST_F(ButtonTest, EnterClicksOnlyAKeyboardButton) {
  Button* plain = MakeButton();
  Button* keyed = MakeButton(Button::kKeyboard);
  // Moved away so that the two buttons do not share one place.
  keyed->MoveTo(300, 100);
  EXPECT_TRUE(keyed->IsFocusable());
  owner_->SetFocus(keyed->GetID());
  input_->OnKeyDown('A', 1, 0);
  Deliver();
  EXPECT_EQ(Clicks(), 0);
  input_->OnKeyDown(13, 1, 0);
  Deliver();
  EXPECT_EQ(Clicks(), 1);
  // Enter leaves the button on the hover frame although the pointer was never moved over it.
  EXPECT_EQ(keyed->GetFrame(), 1);
  // A button without the style never hears keys, even with the focus.
  owner_->SetFocus(plain->GetID());
  input_->OnKeyDown(13, 1, 0);
  Deliver();
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonTest, CaptionCanvasLiesOverTheFaceAndIsMadeOnce) {
  Button* b = MakeButton();
  Canvas* c = b->GetCaptionCanvas();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->GetCaptionCanvas(), c);
  EXPECT_EQ(c->GetWidth(), 40);
  EXPECT_EQ(c->GetHeight(), 20);
  EXPECT_EQ(c->GetColourKey(), 0xFF00FFu);
  EXPECT_DOUBLE_EQ(c->GetZ(), b->GetZ() + 0.01);
  b->MoveTo(200, 150);
  EXPECT_DOUBLE_EQ(c->GetX(), 200);
  EXPECT_DOUBLE_EQ(c->GetY(), 150);
  // Counts the pixels whose alpha is not zero, which leaves out those of the transparent key
  // colour.
  auto opaque = [c] {
    int n = 0;
    for (int y = 0; y < c->GetHeight(); ++y)
      for (int x = 0; x < c->GetWidth(); ++x) n += c->GetPixelAlpha(x, y) != 0;
    return n;
  };
  b->SetCaption("OK", 0x0000FF, 12);
  const int first = opaque();
  EXPECT_GT(first, 0);
  b->SetCaption("WWWW", 0x00FF00, 12);
  EXPECT_GT(opaque(), first);  // drawn over the first, not instead of it
  // The mask drops the top byte, so only the three colour channels are compared.
  EXPECT_EQ(c->GetTextColour() & 0xFFFFFF, 0x00FF00u);
}

// The receiver may only destroy the button deferred (the module refuses an
// object removed from inside its own handler): hidden at once, gone on the
// next run, and the button touches nothing of itself after sending.
TEST_F(ButtonTest, DestroyedFromItsOwnClickHandler) {
  for (bool fire_on_press : {false, true}) {
    Button* b = MakeButton();
    if (fire_on_press) b->SetFireOnPress();
    // The ids are kept because the button and its face are gone by the time they are looked up
    // again.
    const uint32_t id = b->GetID();
    const uint32_t face_id = b->GetFace()->GetID();
    owner_->on_event = [&](const EngineEvent* e) {
      if (e->code == kClicked) owner_->DestroyObject(owner_->FindObject(id), 1);
    };
    Click(100, 100);
    EXPECT_FALSE(b->IsShown());
    for (int i = 0; i < 5; ++i) {
      step_ += 100;
      Deliver();
    }
    EXPECT_EQ(owner_->FindObject(id), nullptr) << fire_on_press;
    EXPECT_EQ(owner_->FindObject(face_id), nullptr) << fire_on_press;
    // The handler captures this iteration's locals by reference, so it must be removed before they
    // go out of scope.
    owner_->on_event = nullptr;
  }
  // One click for each mode: hiding the button in its handler neither loses the event nor sends a
  // second one on the release.
  EXPECT_EQ(Clicks(), 2);
}

// A button that was never created has no face or canvas to work on. Its setters leave the frame at
// 0, and its queries answer with null or false.
TEST_F(ButtonTest, UnusedButtonIsHarmless) {
  Button b;
  b.SetFrame(2);
  b.SetDown(1);
  b.OnClick();
  b.SetCaption("x", 0, 12);
  EXPECT_EQ(b.GetFrame(), 0);
  EXPECT_EQ(b.GetCaptionCanvas(), nullptr);
  EXPECT_FALSE(b.HitFace(0, 0));
}

}  // namespace
