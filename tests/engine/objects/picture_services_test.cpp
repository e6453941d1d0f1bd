// Pictures and the engine-object services over a core with the resource
// module, a painter drawing into memory and ObjectModule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input/input_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/canvas.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/game_object_factory.h"
#include "engine/objects/picture.h"
#include "tests/engine/core/paint_test_env.h"

namespace {

// Builds a core with the resource module, a painter and ObjectModule, then calls the services of
// board_, an EngineObject added to that module, and checks the outcome in painted pixels, returned
// values and log lines. The view is set so that object coordinates equal frame buffer coordinates,
// and objects are placed by their centre, which is what the pixel checks count from. Drawing tests
// place and show an object, redraw through the board and only then read pixels. The input tests
// add an InputModule, and one test runs without it to pin down what the same calls return then.
constexpr int kW = 64, kH = 48;
constexpr uint32_t kGround = 0xFF604020;  // FillBackground(0x00204060)
constexpr uint32_t kRed = 0xFFFF0000;  // drawn through the blend as 0xFFFE0000

// A w x h opaque 32-bit image of one colour (0xAARRGGBB), frames stacked.
struct SolidImage {
  // One entry in frame_delays makes one frame, so the default is a still image with delay 0. Four
  // delays on a 2 x 2 image give 2 * 2 * 4 = 16 pixels and a byte_size of 64.
  SolidImage(int w, int h, uint32_t colour, std::vector<uint32_t> frame_delays = {0})
      : delays(std::move(frame_delays)), pixels(size_t(w) * h * delays.size(), colour) {
    data.width = uint16_t(w);
    data.height = uint16_t(h);
    data.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    data.byte_size = uint32_t(pixels.size() * 4);
    data.frame_count = uint16_t(delays.size());
    data.flags = IMAGE_ALPHA | IMAGE_DELAYS;
    data.delays = delays.data();
    desc.image = &data;
    desc.width = w;
    desc.height = h;
  }
  // Must stay declared before pixels: members are initialised in declaration order, and the pixel
  // count reads delays.size().
  std::vector<uint32_t> delays;
  std::vector<uint32_t> pixels;
  ImageData data;
  // Points at data, which points into the two vectors. A copied SolidImage would still refer to
  // the original's data, so pass &desc and keep the object itself alive.
  ImageDesc desc;
};

class ServiceTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    objects_ = new ObjectModule;
    // A fatal failure here leaves SetUp, and gtest then skips the test body, so tests may use
    // objects_ and board_ unchecked.
    ASSERT_EQ(core_.LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    LoadPainter(32, kW, kH);
    // Centre (32, 24) with size 64 x 48 puts the view's corner at (0, 0). Moving the view would
    // shift each expected pixel position below.
    objects_->SetViewCentre(kW / 2, kH / 2);
    objects_->SetViewSize(kW, kH);
    painter_->FillBackground(0x00204060);
    board_ = new EngineObject;
    objects_->AddObject(board_, nullptr);
  }
  // Rows lie one after another, kW pixels each. Nothing checks the range, so x must stay below kW
  // and y below kH.
  uint32_t Pixel(int x, int y) const { return painter_->FrameBuffer()[size_t(y) * kW + x]; }
  // Stretched frames are sampled, so a channel may come out one short.
  static bool IsGreen(uint32_t p) { return (p & 0xFFFF00FF) == 0xFF000000 && ((p >> 8) & 0xFF) >= 0xF0; }
  // Alpha must be full, green and blue exactly zero, and red at least 0xF0. 0xFFFE0000 passes; the
  // ground, 0xFF604020, fails on its green and blue.
  static bool IsRed(uint32_t p) { return (p & 0xFF00FFFF) == 0xFF000000 && ((p >> 16) & 0xFF) >= 0xF0; }

  ObjectModule* objects_ = nullptr;
  EngineObject* board_ = nullptr;
};

TEST_F(ServiceTest, NewPictureIsSizedToItsImageAndDrawnThroughThePainter) {
  SolidImage red(4, 2, kRed);
  Picture* p = board_->NewPicture(&red.desc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetType(), 2);
  EXPECT_EQ(p->GetWidth(), 4);
  EXPECT_EQ(p->GetHeight(), 2);
  p->MoveTo(10, 10);
  p->Show();
  p->Refresh();
  board_->RedrawAll();
  // A 4 x 2 picture centred on (10, 10) covers x 8 to 11 and y 9 to 10. These two points are its
  // opposite corners; the next two lie one pixel outside.
  EXPECT_TRUE(IsRed(Pixel(8, 9)));
  EXPECT_TRUE(IsRed(Pixel(11, 10)));
  EXPECT_EQ(Pixel(12, 10), kGround);
  EXPECT_EQ(Pixel(8, 8), kGround);

  // Without resizing the picture keeps its size: the frame is stretched.
  SolidImage small(2, 2, 0xFF00FF00);
  // The 0 asks for no resizing; the 2 x 2 image has to fill the same 4 x 2 area, so the same
  // corners are checked again.
  p->SetImageDesc(&small.desc, 0);
  EXPECT_EQ(p->GetWidth(), 4);
  board_->RedrawAll();
  EXPECT_TRUE(IsGreen(Pixel(8, 9)));
  EXPECT_TRUE(IsGreen(Pixel(11, 10)));
}

TEST_F(ServiceTest, PictureFrameOperations) {
  // The four delays differ, so a returned delay tells which frame it came from.
  SolidImage anim(2, 2, kRed, {10, 20, 30, 40});
  Picture* p = board_->NewPicture(&anim.desc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetFrameCount(), 4u);
  EXPECT_EQ(p->GetTotalDelay(), 100u);
  EXPECT_EQ(p->GetDelayBetween(2, 1), 80u);  // 30 + 40 + 10
  EXPECT_EQ(p->GetDelayBetween(1, 1), 0u);
  // The end frame is not counted: 10 + 20 + 30, without frame 3's 40.
  EXPECT_EQ(p->GetDelayBetween(0, 3), 60u);
  // A million loops of 100, then frame 0's 10 for the one step left over.
  EXPECT_EQ(p->GetDelayBetween(0, 4 * 1000000 + 1), 100u * 1000000 + 10);  // whole loops at once
  EXPECT_EQ(p->SetFrame(70000), 10u);  // 70000 - 65536 = 4464, frame 0
  EXPECT_EQ(p->GetFrameIndex(), 0);
  // 65538 - 65536 = 2, so the index wraps at 16 bits before it is used, and the delay of the frame
  // arrived at comes back.
  EXPECT_EQ(p->SetFrame(65538), 30u);
  EXPECT_EQ(p->GetFrameIndex(), 2);
  EXPECT_EQ(p->NextFrame(), 40u);
  // 65537 wraps to frame 1. Asking for a delay does not move the picture: the frame is still 3
  // below.
  EXPECT_EQ(p->GetFrameDelay(65537), 20u);
  ImageDesc info;
  EXPECT_EQ(p->GetFrameInfo(&info)->frame, 3);

  // One frame: the frame operations change nothing.
  SolidImage still(2, 2, kRed);
  // The picture stood on frame 3, which a one-frame image does not have; the index has to read 0
  // after this.
  p->SetImageDesc(&still.desc, 1);
  EXPECT_EQ(p->SetFrame(1), 0u);
  EXPECT_EQ(p->GetFrameIndex(), 0);
  EXPECT_EQ(p->GetDelayBetween(0, 5), 0u);
}

TEST_F(ServiceTest, ScreenTimeAndParameters) {
  EXPECT_EQ(board_->GetScreenWidth(), kW);
  EXPECT_EQ(board_->GetScreenHeight(), kH);
  Rect view;
  EXPECT_EQ(*board_->GetViewRect(&view), objects_->GetViewRect());
  // On an attached object an unset parameter reads as -1; without a core the answer is -2, so the
  // two cases can be told apart.
  EXPECT_EQ(board_->GetIntParam(4242), -1);
  board_->SetIntParam(4242, 7);
  EXPECT_EQ(board_->GetIntParam(4242), 7);
  board_->SetStringParam(4243, "abc");
  EXPECT_STREQ(board_->GetStringParam(4243), "abc");

  // Never added to a module, so it has no core. Its services must return their empty values
  // instead of following a null pointer.
  EngineObject loose;
  EXPECT_EQ(loose.GetIntParam(4242), -2);
  EXPECT_EQ(loose.GetStringParam(4243), nullptr);
  loose.SetIntParam(4242, 1);  // nothing without a core
  EXPECT_EQ(loose.GetObjectModule(), nullptr);
  EXPECT_EQ(loose.NewObject(), nullptr);
  EXPECT_EQ(loose.GetScreenWidth(), 0);
  // A call without a core must leave other objects alone: the board is still found by its id.
  loose.DestroyObject(board_, 0);
  EXPECT_EQ(objects_->FindObjectById(board_->GetID()), board_);
}

TEST_F(ServiceTest, MissingImageIsLoggedAndAllZero) {
  ImageDesc d;
  // A stale value, to show that the failed lookup clears the description rather than leaving it as
  // it was.
  d.width = 5;
  board_->GetImageDesc(&d, "nothing_here", 0);
  EXPECT_EQ(d.image, nullptr);
  EXPECT_EQ(d.width, 0);
  auto lines = Lines("GameRun.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("res \"nothing_here\" does not exists!"), std::string::npos);
  // Asked again on every redraw, it is named once.
  for (int i = 0; i < 3; ++i) board_->GetImageDesc(&d, "nothing_here", 0);
  size_t named = 0;
  // The quotes are part of the search, so a longer name that merely contains this one is not
  // counted.
  for (const std::string& line : Lines("GameRun.log")) named += line.find("\"nothing_here\"") != std::string::npos;
  EXPECT_EQ(named, 1u);
  EXPECT_EQ(board_->SaveImageAsPps("nothing_here", dir_.File("x.pps").c_str()), 0);
  EXPECT_EQ(board_->GetResourceBytes("nothing_here.png"), nullptr);
}

// The names come from texts, a peer's too: each is logged the first time,
// and what is remembered of them stays bounded, so that after enough other
// names one is logged again.
TEST_F(ServiceTest, MissingImageNamesAreRememberedWithinABound) {
  ImageDesc d;
  auto named = [&](const std::string& name) {
    size_t n = 0;
    for (const std::string& line : Lines("GameRun.log")) n += line.find("\"" + name + "\"") != std::string::npos;
    return n;
  };
  board_->GetImageDesc(&d, "first_missing", 0);
  board_->GetImageDesc(&d, "first_missing", 0);
  EXPECT_EQ(named("first_missing"), 1u);
  // A thousand different names have to push out the first. If the bound were raised above that,
  // this loop would have to grow too.
  for (int i = 0; i < 1000; ++i) board_->GetImageDesc(&d, ("other_missing_" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(named("other_missing_999"), 1u);
  board_->GetImageDesc(&d, "first_missing", 0);
  EXPECT_EQ(named("first_missing"), 2u);
}

TEST_F(ServiceTest, ResourceBytesOfARegisteredName) {
  Register("note.txt", {'h', 'i'});
  // Registered as note.txt and asked for as note.text: the lookup has to succeed although the
  // extensions differ.
  const uint8_t* bytes = board_->GetResourceBytes("note.text");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 'h');
}

TEST_F(ServiceTest, DrawToBackgroundWithoutASizeCoversTheScreen) {
  SolidImage red(2, 2, kRed);
  board_->DrawToBackground(&red.desc, 0, 0, 0, 0, 0.0);
  board_->RedrawAll();
  EXPECT_TRUE(IsRed(Pixel(0, 0)));
  // The opposite corner shows that the 2 x 2 image was stretched over all 64 x 48 pixels.
  EXPECT_TRUE(IsRed(Pixel(kW - 1, kH - 1)));
}

// Records what it is sent.
class Receiver : public EngineObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    // Stored by value, so the event can be examined after the sender's own copy is gone.
    got.push_back(*e);
    return 1;
  }
  std::vector<EngineEvent> got;
};

TEST_F(ServiceTest, SendToReceiverNeedsBothParameters) {
  auto* receiver = new Receiver;
  objects_->AddObject(receiver, nullptr);
  board_->SendToReceiver(1, 2);  // parameter 16 unset (-1 counts as set) ...
  // Drops whatever the first send delivered, so the empty check below concerns only the send with
  // receiver 0.
  receiver->got.clear();
  board_->SetIntParam(EngineObject::kReceiverParam, 0);
  board_->SendToReceiver(1, 2);
  EXPECT_TRUE(receiver->got.empty());
  board_->SetIntParam(EngineObject::kReceiverParam, int32_t(receiver->GetID()));
  board_->SetIntParam(EngineObject::kReceiverCodeParam, int32_t(COMMAND_BASE + 9));
  // The receiver id and the event code come from the two parameters; the arguments travel as
  // param1 and param2.
  board_->SendToReceiver(5, 6);
  ASSERT_EQ(receiver->got.size(), 1u);
  EXPECT_EQ(receiver->got[0].code, COMMAND_BASE + 9);
  EXPECT_EQ(receiver->got[0].param1, 5u);
  EXPECT_EQ(receiver->got[0].param2, 6u);
}

TEST_F(ServiceTest, ObjectsByNameAndIdAndTheSystemBoardSeam) {
  GameObject* plain = board_->NewObject();
  ASSERT_NE(plain, nullptr);
  plain->SetName("plain");
  EXPECT_EQ(board_->FindObjectByName("plain"), plain);
  EXPECT_EQ(board_->FindObject(plain->GetID()), plain);
  EXPECT_EQ(board_->FindObject(9999), nullptr);
  EXPECT_EQ(board_->GetSystemBoard(), nullptr);
  board_->HideSystemBoard();  // nothing to hide
  board_->DestroyObject(nullptr, 0);
  board_->DestroyObject(plain, 0);
  // The name is free at once, without a run of the core in between; plain must not be used from
  // here on.
  EXPECT_EQ(board_->FindObjectByName("plain"), nullptr);
}

}  // namespace

namespace {

class InputServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    input_ = new InputModule;
    ASSERT_EQ(core_.LoadModule(input_, 1, 1), QUILLMOSS_RETURN_OK);
  }
  InputModule* input_ = nullptr;
};

TEST_F(InputServiceTest, ListenerFocusModalAndCursorReachTheInputModule) {
  EXPECT_EQ(board_->GetInputModule(), input_);
  GameObject* edit = board_->NewObject();
  edit->SetFocusable(1);
  EXPECT_EQ(board_->SetListener(board_->GetID()), 0u);
  // Returns the listener it replaces, here the board set one line earlier. Both calls therefore
  // work on the same listener.
  EXPECT_EQ(board_->SetInputListener(edit->GetID()), board_->GetID());
  EXPECT_EQ(input_->GetListener(), edit->GetID());
  board_->SetFocus(edit->GetID());
  InputSnapshot s;
  EXPECT_EQ(board_->GetInputState(&s)->focus_id, edit->GetID());
  board_->SetModalObject(edit->GetID());
  EXPECT_EQ(input_->GetModalObject(), edit->GetID());
  plat::HCURSOR hand = plat::LoadCursor(plat::SystemCursor::kHand);
  board_->SetCursor(hand);
  EXPECT_EQ(input_->GetCursorShape(), hand);
  board_->SetCursorFromFile(dir_.File("missing.cur").c_str());
  // The hand set before is replaced, not kept, when the load fails.
  EXPECT_EQ(input_->GetCursorShape(), 0u);  // a missing file gives no cursor
}

TEST_F(ServiceTest, InputServicesWithoutTheInputModuleDoNothing) {
  EXPECT_EQ(board_->GetInputModule(), nullptr);
  // 0 is also the answer when there was no earlier listener, so the result alone does not reveal a
  // missing module.
  EXPECT_EQ(board_->SetListener(board_->GetID()), 0u);
  EXPECT_EQ(board_->SetFocus(board_->GetID()), 0u);
  board_->RefreshHover();
  board_->SetCursorFromFile("x.cur");
  InputSnapshot s;
  // Planted so that the 0 below proves the snapshot is reset even with no module to fill it.
  s.focus_id = 7;
  EXPECT_EQ(board_->GetInputState(&s)->focus_id, 0u);
}

TEST_F(ServiceTest, CanvasIsComposedByThePainterAndFreedByIt) {
  // The colour has red in its low byte, unlike the 0xAARRGGBB of SolidImage. The cast gives null
  // for a wrong type as well as for no object.
  auto* c = dynamic_cast<Canvas*>(board_->NewCanvas(4, 2, 0x0000ff));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(objects_->GetObjectFactory()->GetMarkupTextRenderer(), nullptr);
  c->MoveTo(10, 10);
  c->Show();
  c->SetPixel(0, 0, kNoColor);  // a hole where the ground shows through
  c->Refresh();
  board_->RedrawAll();
  EXPECT_TRUE(IsRed(Pixel(9, 10)));
  EXPECT_TRUE(IsRed(Pixel(11, 9)));
  // The canvas's pixel (0, 0) lands at (10 - 2, 10 - 1), so this is the hole; (12, 10) is just
  // past the right edge.
  EXPECT_EQ(Pixel(8, 9), kGround);
  EXPECT_EQ(Pixel(12, 10), kGround);
  // The painter takes the image back (the leak checker watches this).
  board_->DestroyObject(c, 0);
}

TEST_F(ServiceTest, OutlineCanvasFollowsItsSourceAsADropShadow) {
  SolidImage red(4, 4, kRed);
  Picture* p = board_->NewPicture(&red.desc);
  ASSERT_NE(p, nullptr);
  p->MoveTo(20, 20);
  p->Show();
  auto* shadow = dynamic_cast<Canvas*>(board_->NewOutlineCanvas(p));
  ASSERT_NE(shadow, nullptr);
  // The source's 4 pixels plus one on each side for the soft edge.
  EXPECT_EQ(shadow->GetWidth(), 6);
  EXPECT_EQ(shadow->GetHeight(), 6);
  // The source's left edge is 20 - 2 = 18. A centre at 22 makes the 6-pixel shadow cover 19 to 24,
  // down and to the right of the source's 18 to 21.
  EXPECT_EQ(shadow->GetX(), 18 + 2 + 2);
  EXPECT_EQ(shadow->GetY(), 18 + 2 + 2);
  EXPECT_LT(shadow->GetZ(), p->GetZ());
  EXPECT_TRUE(shadow->IsShown());
  // The shadow is a linked child of its source, which is how it follows it.
  EXPECT_EQ(p->GetChildLinkFlags(shadow->GetID()), LINK_FACE_DEFAULT);
  // Opaque black in the middle, partly transparent at the corner.
  EXPECT_EQ(shadow->GetPixelAlpha(3, 3), 255);
  EXPECT_GT(shadow->GetPixelAlpha(0, 0), 0);
  EXPECT_LT(shadow->GetPixelAlpha(0, 0), 255);
  EXPECT_EQ(shadow->GetPixel(3, 3), 0u);
  EXPECT_EQ(board_->NewOutlineCanvas(nullptr), nullptr);
  EXPECT_EQ(board_->NewOutlineCanvas(board_), nullptr);  // no image
}

}  // namespace
