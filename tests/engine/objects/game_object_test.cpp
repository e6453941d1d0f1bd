/*
 * Checks how a game object passes its changes to linked children, how it clamps and stores its own
 * state, and how it answers events, hit tests and route queries. The link tests start with a table
 * that crosses parent operations with single link flags and compares snapshots of the child taken
 * before and after. The tests after it set up a few objects directly and read the outcome back
 * through getters. One test also swaps in a global cursor backend and must take it out again
 * before it ends.
 */
#include "engine/objects/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/core/blit/render_geometry.h"
#include "tests/engine/objects/scene_test_env.h"

namespace {

// Snapshot of what a parent operation could alter in a child through a link. A reaction is
// detected only as a difference between two snapshots, so an operation that writes the value the
// child already holds looks the same as one that never reached it.
struct ChildState {
  ObjectTransform t;
  size_t routes;
  size_t events;
  int refreshes;
  // Doubles are compared exactly, since an untouched child keeps identical values. A field added
  // to ObjectTransform has to be added here too, or changes to it go unnoticed.
  bool operator==(const ChildState& o) const {
    const ObjectTransform& u = o.t;
    return t.x == u.x && t.y == u.y && t.z == u.z && t.angle == u.angle && t.alpha == u.alpha &&
           t.width == u.width && t.height == u.height && t.flags == u.flags && t.layer == u.layer &&
           t.shown == u.shown && t.clip == u.clip && routes == o.routes && events == o.events &&
           refreshes == o.refreshes;
  }
};

ChildState StateOf(ProbeObject& c) {
  ChildState s{};
  c.GetTransform(&s.t);
  s.routes = c.GetRouteCount();
  s.events = c.events.size();
  s.refreshes = c.refreshes;
  return s;
}

// One row of the link table. A `follows` of 0 states that none of the tested flags carries the
// operation to the child.
struct ParentOp {
  const char* name;
  uint32_t follows;  // the link flags under which the child changes
  // Runs before the child is linked, so what it does to the parent cannot travel to the child.
  std::function<void(ProbeObject& parent, ProbeObject& child)> prepare;
  std::function<void(ProbeObject& parent)> apply;
};

// Each flag is tried alone. A bit named in a row's `follows` but absent from this list would never
// be exercised.
const uint32_t kAllLinkFlags[] = {0x2, 0x8, 0x10, 0x20, 0x40, 0x80, 0x1000, 0x4000,
                                  0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};

// Pairs 22 operations with 14 flags, 308 combinations. Both directions are checked: the child must
// change under the flags in `follows` and must stay as it was under the others.
TEST(GameObjectLinks, EachParentOperationReachesOnlyTheChildrenLinkedForIt) {
  auto none = [](ProbeObject&, ProbeObject&) {};
  const ParentOp ops[] = {
      {"MoveBy", 0x10000, none, [](ProbeObject& p) { p.MoveBy(5, 7); }},
      {"MoveTo", 0x10000, none, [](ProbeObject& p) { p.MoveTo(3, 4); }},
      {"AddZ", 0x8000, none, [](ProbeObject& p) { p.AddZ(3); }},
      {"SetZ", 0x8000, none, [](ProbeObject& p) { p.SetZ(8); }},
      {"BringToFront unregistered", 0, none, [](ProbeObject& p) { p.BringToFront(); }},
      {"SetAlpha", 0x8, none, [](ProbeObject& p) { p.SetAlpha(0.5); }},
      {"AddAngle", 0x2, none, [](ProbeObject& p) { p.AddAngle(30); }},
      {"SetAngle", 0x2, none, [](ProbeObject& p) { p.SetAngle(45); }},
      {"Scale", 0x40, none, [](ProbeObject& p) { p.Scale(2, 3); }},
      {"SetSize", 0x40, [](ProbeObject& p, ProbeObject&) { p.Resize(10, 10); },
       [](ProbeObject& p) { p.SetSize(20, 5); }},
      {"Resize", 0x80, none, [](ProbeObject& p) { p.Resize(9, 9); }},
      {"SetClipRect", 0x4000, none, [](ProbeObject& p) { p.SetClipRect(1, 2, 3, 4); }},
      {"SetInputEnabled", 0x10, none, [](ProbeObject& p) { p.SetInputEnabled(1); }},
      {"Show", 0x80000, none, [](ProbeObject& p) { p.Show(); }},
      {"Hide", 0x100000 | 0x1000, [](ProbeObject&, ProbeObject& c) { c.Show(); }, [](ProbeObject& p) { p.Hide(); }},
      {"Refresh", 0x20, none, [](ProbeObject& p) { p.Refresh(); }},
      {"BroadcastEvent", 0x20000, none,
       [](ProbeObject& p) {
         // The event lives on the stack and the second snapshot is taken right after the call, so
         // the child has to receive it before BroadcastEvent returns.
         EngineEvent e{1, COMMAND_BASE, 0, 0};
         p.BroadcastEvent(&e);
       }},
      {"input route", 0x40000 | 0x10 | 0x20, none, [](ProbeObject& p) { p.RouteEvent(EVENT_LBUTTON_CLICK, 9, COMMAND_BASE, 0, 0); }},
      {"other route", 0, none, [](ProbeObject& p) { p.RouteEvent(COMMAND_BASE, 9, COMMAND_BASE, 0, 0); }},
      {"SetVisible", 0x20, none, [](ProbeObject& p) { p.SetVisible(0); }},
      {"SetLayer", 0, none, [](ProbeObject& p) { p.SetLayer(5); }},
      {"SetFlags", 0, none, [](ProbeObject& p) { p.SetFlags(0x4); }},
  };
  for (const ParentOp& op : ops) {
    for (uint32_t flag : kAllLinkFlags) {
      // New objects for each pair, so no link, size or count is left over from an earlier
      // operation.
      ProbeObject parent, child;
      parent.MoveTo(50, 60);
      // Parent and child start at different places, and the child gets a non-zero size because
      // scaling 0 x 0 would show no change; 4 x 6 under Scale(2, 3) becomes 8 x 18.
      child.MoveTo(70, 60);
      child.Resize(4, 6);
      // Has to come before AddChild. For Hide it shows the child, so there is something to hide;
      // for SetSize it gives the parent 10 x 10, so going to 20 x 5 has the ratios 2 and 0.5.
      op.prepare(parent, child);
      parent.AddChild(&child, flag);
      // Taken after AddChild, so that anything linking itself does to the child is not counted as
      // an effect of the operation.
      ChildState before = StateOf(child);
      op.apply(parent);
      bool changed = !(StateOf(child) == before);
      EXPECT_EQ(changed, (op.follows & flag) != 0) << op.name << " with link flag 0x" << std::hex << flag;
    }
  }
}

TEST(GameObjectLinks, HideAndShowRestoreOnlyWhatWasShown) {
  ProbeObject parent, was_shown, was_hidden, always;
  was_shown.Show();
  parent.AddChild(&was_shown, LINK_HIDE_RESTORE);
  parent.AddChild(&was_hidden, LINK_HIDE_RESTORE);
  parent.AddChild(&always, LINK_SHOW);
  parent.Show();
  // This child was never shown on its own; the parent's Show alone turned it on.
  EXPECT_EQ(always.IsShown(), 1u);
  parent.Hide();
  EXPECT_EQ(was_shown.IsShown(), 0u);
  // LINK_WAS_SHOWN was not among the flags given to AddChild, so the object has recorded it in the
  // link by itself since then.
  EXPECT_NE(parent.GetChildLinkFlags(0) & LINK_WAS_SHOWN, 0u);  // id 0 matches the first child
  parent.Show();
  EXPECT_EQ(was_shown.IsShown(), 1u);
  EXPECT_EQ(was_hidden.IsShown(), 0u);
  EXPECT_EQ(always.IsShown(), 1u);  // LINK_SHOW does not hide with the parent
}

TEST(GameObjectLinks, SetSizeScalesOrSizesChildren) {
  ProbeObject parent, child;
  child.Resize(10, 10);
  parent.Resize(20, 20);
  parent.AddChild(&child, LINK_SCALE);
  // The ratios are 40/20 = 2 and 20/20 = 1, which take the 10 x 10 child to 20 x 10.
  parent.SetSize(40, 20);
  EXPECT_DOUBLE_EQ(child.GetWidth(), 20);  // scaled by (2, 1)
  EXPECT_DOUBLE_EQ(child.GetHeight(), 10);

  ProbeObject flat, sized;
  // A width of 0 gives no ratio to scale by, so the child takes the new width of 40 as it is. The
  // negative height is stored as 0 and the child's height ends at 0 as well.
  flat.Resize(0, 20);
  flat.AddChild(&sized, LINK_SCALE);
  flat.SetSize(40, -3);
  EXPECT_DOUBLE_EQ(sized.GetWidth(), 40);
  EXPECT_DOUBLE_EQ(sized.GetHeight(), 0);
  EXPECT_DOUBLE_EQ(flat.GetHeight(), 0);
}

TEST(GameObjectLinks, AddZClampsTheObjectButPassesTheWholeStep) {
  ProbeObject parent, child;
  parent.AddChild(&child, LINK_Z);
  parent.AddZ(2000000.0);
  EXPECT_DOUBLE_EQ(parent.GetZ(), 999989.0);
  EXPECT_DOUBLE_EQ(child.GetZ(), 999989.0);
  // Counts from the stored, clamped value: 999989 - 1000000 = -11. Negative z is allowed; the
  // result is not cut at 0.
  parent.AddZ(-1000000.0);
  EXPECT_DOUBLE_EQ(parent.GetZ(), -11.0);
  EXPECT_DOUBLE_EQ(child.GetZ(), -11.0);  // clamped too, at its own turn
}

TEST(GameObjectLinks, RotationTurnsChildrenAroundTheParentCentre) {
  ProbeObject o;
  o.MoveTo(10, 0);
  // Screen y grows downwards, so a quarter turn counter-clockwise takes (10, 0) to (0, -10). The
  // object's own angle grows by the same 90 degrees. Positions pass through trigonometry and need
  // a tolerance, while the angle is compared as a plain double.
  o.RotateAround(0, 0, 90);  // counter-clockwise on screen: up
  EXPECT_NEAR(o.GetX(), 0, 1e-3);
  EXPECT_NEAR(o.GetY(), -10, 1e-3);
  EXPECT_DOUBLE_EQ(o.GetAngle(), 90);

  ProbeObject parent, child;
  parent.MoveTo(100, 100);
  child.MoveTo(110, 100);
  parent.AddChild(&child, LINK_ROTATE);
  // The child stands 10 to the right of the parent's centre and ends 10 above it, at (100, 90),
  // turned by 90 itself.
  parent.SetAngle(90);
  EXPECT_NEAR(child.GetX(), 100, 1e-3);
  EXPECT_NEAR(child.GetY(), 90, 1e-3);
  EXPECT_DOUBLE_EQ(child.GetAngle(), 90);
}

TEST(GameObjectLinks, ChildListOperations) {
  ProbeObject a, b, c;
  // AddChild returns 1 only for a new link. Null, the object itself and a child already in the
  // list all give 0.
  EXPECT_EQ(a.AddChild(nullptr, 1), 0);
  EXPECT_EQ(a.AddChild(&a, 1), 0);
  EXPECT_EQ(a.AddChild(&b, LINK_MOVE), 1);
  EXPECT_EQ(a.AddChild(&b, LINK_ALPHA), 0);  // only the flags change
  EXPECT_EQ(b.GetParent(), &a);
  // The second AddChild replaced LINK_MOVE by LINK_ALPHA instead of adding to it, so b stays at
  // -100000, the x a new object starts with.
  a.MoveBy(1, 0);
  EXPECT_DOUBLE_EQ(b.GetX(), -100000.0);
  // Moving b to c takes it out of a's list.
  c.AddChild(&b, LINK_MOVE);
  EXPECT_EQ(b.GetParent(), &c);
  // The last link from a to b carried alpha, so b would drop to 0.3 here if it were still in a's
  // list.
  a.SetAlpha(0.3);
  EXPECT_DOUBLE_EQ(b.GetAlpha(), 1.0);
  c.ClearChildLinks();
  EXPECT_EQ(b.GetParent(), nullptr);
  // b was linked to c for moves, so its unchanged x shows that the link is gone and not just the
  // parent pointer.
  c.MoveBy(1, 1);
  EXPECT_DOUBLE_EQ(b.GetX(), -100000.0);
}

TEST(GameObjectLinks, TopLayerParentMakesNewChildrenTopLayer) {
  ProbeObject top, child, grandchild;
  // Both links carry no flags, and the grandchild is attached before its parent joins the top
  // layer. The layer must therefore go down the whole subtree, whatever the link flags say.
  child.AddChild(&grandchild, 0);
  top.SetTopLayer();
  top.AddChild(&child, 0);
  EXPECT_EQ(child.GetLayer(), kTopLayer);
  EXPECT_EQ(grandchild.GetLayer(), kTopLayer);
  EXPECT_TRUE(grandchild.GetFlags() & OBJECT_TOP_LAYER);
}

TEST(GameObjectBasics, ConstructionClampsAndNames) {
  GameObject o;
  ObjectTransform t;
  o.GetTransform(&t);
  EXPECT_DOUBLE_EQ(t.x, -100000.0);
  EXPECT_DOUBLE_EQ(t.alpha, 1.0);
  EXPECT_EQ(t.shown, 0u);
  EXPECT_EQ(t.layer, 0u);
  EXPECT_EQ(o.GetID(), 0u);
  EXPECT_EQ(o.GetType(), 1);
  o.SetLayer(2000000);
  EXPECT_EQ(o.GetLayer(), 1000000u);
  // Turns into 4294967295, which is cut to the upper limit like any other large layer.
  o.SetLayer(static_cast<uint32_t>(-1));
  EXPECT_EQ(o.GetLayer(), 1000000u);
  EXPECT_EQ(o.GetName(), nullptr);
  o.SetName("board");
  // Empty and null names are ignored, so the name set first survives both calls.
  o.SetName("");
  o.SetName(nullptr);
  EXPECT_STREQ(o.GetName(), "board");
  o.SetFlags(OBJECT_CLIP | OBJECT_CLIP_MOVES);
  o.SetClipRect(10, 10, 20, 20);
  // The clip rectangle moves by the same step as the object, not to the object's position, which
  // is still near -100000.
  o.MoveBy(2.7, -3.5);
  Rect c;
  o.GetClipRect(&c);
  EXPECT_EQ(c.left, 12);  // 12.7 toward zero
  EXPECT_EQ(c.top, 6);    // 6.5 toward zero
  EngineEvent e;
  EXPECT_EQ(o.SendEvent(MakeRect(&e, 1, 2, 0, 0)), 0);  // not registered
}

TEST(GameObjectBasics, SetDraggableOffKeepsTheButtonRoutes) {
  GameObject o;
  o.SetDraggable(1);
  EXPECT_EQ(o.GetRouteCount(), 3u);
  EXPECT_TRUE(o.IsInputEnabled());
  ASSERT_NE(o.FindEventRoute(EVENT_LBUTTON_DRAG), nullptr);
  // A drag is routed back as EVENT_MOVE_BY, which the default handler turns into a move.
  EXPECT_EQ(o.FindEventRoute(EVENT_LBUTTON_DRAG)->code, EVENT_MOVE_BY);
  o.SetDraggable(0);
  EXPECT_EQ(o.FindEventRoute(EVENT_LBUTTON_DRAG), nullptr);
  EXPECT_NE(o.FindEventRoute(EVENT_LBUTTON_DOWN), nullptr);
  EXPECT_NE(o.FindEventRoute(EVENT_LBUTTON_UP), nullptr);
}

TEST(GameObjectBasics, DefaultHandlerMovesShowsHidesAndFrees) {
  ProbeObject o;
  o.MoveTo(10, 10);
  InputSnapshot s;
  s.move_x = 4;
  s.move_y = -6;
  // param2 carries the address of the snapshot, so the snapshot has to outlive the call. The step
  // (4, -6) takes (10, 10) to (14, 4).
  EngineEvent e{0, EVENT_MOVE_BY, 0, reinterpret_cast<uintptr_t>(&s)};
  // The qualified call runs the base class handler even where ProbeObject overrides OnEvent.
  EXPECT_EQ(o.GameObject::OnEvent(&e), 1);
  EXPECT_DOUBLE_EQ(o.GetX(), 14);
  EXPECT_DOUBLE_EQ(o.GetY(), 4);
  EXPECT_EQ(o.refreshes, 1);
  e.code = EVENT_LBUTTON_DRAG;
  e.param2 = 0;  // no snapshot: nothing moves
  o.GameObject::OnEvent(&e);
  EXPECT_DOUBLE_EQ(o.GetX(), 14);
  e = EngineEvent{0, EVENT_SHOW, 0, 0};
  o.GameObject::OnEvent(&e);
  EXPECT_EQ(o.IsShown(), 1u);
  e.code = EVENT_HIDE;
  o.GameObject::OnEvent(&e);
  EXPECT_EQ(o.IsShown(), 0u);
  for (uint32_t code : {EVENT_FREE_DATA, EVENT_FREE_DATA2}) {
    // The block passes to the handler, which releases it, so the test must not free it again.
    e = EngineEvent{0, code, reinterpret_cast<uintptr_t>(std::malloc(32)), 0};
    o.GameObject::OnEvent(&e);  // the leak check sees it freed
  }
}

// Stands in for the platform's cursor calls. It reports a full 1920 x 1080 clip, shifts client
// points by (100, 50) and keeps the rectangles it is given, in order.
class RecordingCursor : public plat::CursorClipBackend {
 public:
  bool GetClipCursor(plat::RECT* out) override {
    *out = plat::RECT{0, 0, 1920, 1080};
    return true;
  }
  // Copies the rectangle, so the caller has to pass a real one even when it lets the cursor go.
  bool ClipCursor(const plat::RECT* r) override {
    clips.push_back(*r);
    return true;
  }
  bool ClientToScreen(plat::HWND, plat::POINT* p) override {
    p->x += 100;
    p->y += 50;
    return true;
  }
  std::vector<plat::RECT> clips;
};

TEST(GameObjectBasics, ConfinedDragClipsTheCursorToTheClipRectangleOnScreen) {
  RecordingCursor cursor;
  plat::SetCursorClipBackend(&cursor);
  GameObject o;
  EngineEvent down{0, EVENT_LBUTTON_DOWN, 0, 0}, up{0, EVENT_LBUTTON_UP, 0, 0};
  o.OnEvent(&down);  // no confine flags: nothing
  EXPECT_TRUE(cursor.clips.empty());
  o.SetClipRect(10, 20, 30, 40);
  o.AddFlags(OBJECT_CONFINE_CURSOR);
  o.OnEvent(&down);
  o.OnEvent(&up);
  // The backend is global and points to a local. It is reset before the ASSERT below, which leaves
  // the function on failure and would otherwise keep a dangling pointer installed.
  plat::SetCursorClipBackend(nullptr);
  ASSERT_EQ(cursor.clips.size(), 2u);
  // Left is 10 + 100 and bottom is 40 + 50, so the clip reaches the platform in screen
  // coordinates.
  EXPECT_EQ(cursor.clips[0].left, 110);
  EXPECT_EQ(cursor.clips[0].bottom, 90);
  EXPECT_EQ(cursor.clips[1].right, 1920);  // restored
}

// Hit tests, in scene units.
struct HitCase {
  const char* name;
  // x and y are the centre of the box: 50 with a width of 20 covers 40 up to, but not including,
  // 60.
  double x, y, w, h, angle;
  uint32_t flags;
  Rect clip;
  bool with_image;
  int px, py;
  int expected;
};

TEST(GameObjectHitTest, Table) {
  // Left half opaque, right half transparent.
  TestImage image(10, 10, [](int x, int) { return x < 5; });
  // The 10-pixel image is stretched over the 20-unit box, so x = 42 falls on column 1, opaque, and
  // x = 57 on column 8, clear; half a turn swaps them. At 45 degrees the tips lie about 14.1 from
  // the centre: (63, 50) is 13 away and hits, while (59, 41) has offsets 9 + 9 = 18 and misses.
  const HitCase cases[] = {
      {"inside box", 50, 50, 20, 20, 0, 0, {}, false, 45, 45, 1},
      {"left edge", 50, 50, 20, 20, 0, 0, {}, false, 40, 50, 1},
      {"right edge exclusive", 50, 50, 20, 20, 0, 0, {}, false, 60, 50, 0},
      {"outside the clip", 50, 50, 20, 20, 0, OBJECT_CLIP, {40, 40, 50, 50}, false, 55, 45, 0},
      {"inside the clip", 50, 50, 20, 20, 0, OBJECT_CLIP, {40, 40, 50, 50}, false, 45, 45, 1},
      {"exact, opaque pixel", 50, 50, 20, 20, 0, OBJECT_EXACT_HIT, {}, true, 42, 50, 1},
      {"exact, transparent pixel", 50, 50, 20, 20, 0, OBJECT_EXACT_HIT, {}, true, 57, 50, 0},
      {"exact, no image", 50, 50, 20, 20, 0, OBJECT_EXACT_HIT, {}, false, 42, 50, 0},
      {"exact, zero size", 50, 50, 0, 20, 0, OBJECT_EXACT_HIT, {}, true, 50, 50, 0},
      {"exact, turned half round", 50, 50, 20, 20, 180, OBJECT_EXACT_HIT, {}, true, 57, 50, 1},
      {"exact, turned, left now clear", 50, 50, 20, 20, 180, OBJECT_EXACT_HIT, {}, true, 42, 50, 0},
      // A full turn: rotated arithmetic with the unrotated outline, 39..59 x 39..60.
      {"rotated, bottom edge hits", 50, 50, 21, 21, 360, 0, {}, false, 50, 60, 1},
      {"rotated, right edge misses", 50, 50, 21, 21, 360, 0, {}, false, 60, 50, 0},
      {"rotated, left edge hits", 50, 50, 21, 21, 360, 0, {}, false, 39, 50, 1},
      {"rotated, top edge hits", 50, 50, 21, 21, 360, 0, {}, false, 50, 39, 1},
      {"rotated 45, corner region misses", 50, 50, 20, 20, 45, 0, {}, false, 59, 41, 0},
      {"rotated 45, tip of the diamond hits", 50, 50, 20, 20, 45, 0, {}, false, 63, 50, 1},
  };
  for (const HitCase& c : cases) {
    ProbeObject o;
    o.MoveTo(c.x, c.y);
    o.Resize(c.w, c.h);
    o.SetAngle(c.angle);
    if (c.flags & OBJECT_CLIP) o.SetClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    o.AddFlags(c.flags);
    if (c.with_image) o.image = image.frame();
    EXPECT_EQ(o.HitTest(c.px, c.py), c.expected) << c.name;
  }
}

TEST(GameObjectHitTest, InvisibleObjectsStillAnswer) {
  ProbeObject o;
  o.MoveTo(50, 50);
  o.Resize(20, 20);
  // Neither alpha nor visibility takes part in the hit test, so a caller that wants only visible
  // objects has to check that itself.
  o.SetAlpha(0.0);
  o.SetVisible(0);
  EXPECT_EQ(o.HitTest(50, 50), 1);
}

// Routes.
TEST(GameObjectRoutes, AddingFindingWalkingAndRemoving) {
  GameObject o;
  // A route is identified by event, target and result code together; param1 is not part of it. Of
  // the five calls the second repeats the first, which leaves four routes.
  o.RouteEvent(EVENT_LBUTTON_CLICK, 5, COMMAND_BASE, 1, 0);
  o.RouteEvent(EVENT_LBUTTON_CLICK, 5, COMMAND_BASE, 2, 0);  // repeat: ignored, first param1 wins
  o.RouteEvent(EVENT_MOUSE_ENTER, 5, COMMAND_BASE + 1, 0, 0);
  o.RouteEvent(EVENT_LBUTTON_CLICK, 6, COMMAND_BASE, 3, 0);
  o.RouteEvent(EVENT_LBUTTON_CLICK, 5, COMMAND_BASE + 2, 4, 0);
  EXPECT_EQ(o.GetRouteCount(), 4u);
  ASSERT_NE(o.FindEventRoute(EVENT_LBUTTON_CLICK), nullptr);
  EXPECT_EQ(o.FindEventRoute(EVENT_LBUTTON_CLICK)->param1, 1u);

  std::vector<uintptr_t> walked;
  // The position must start at 0 and is advanced by NextEventRoute. Matches come in the order they
  // were added, skipping the mouse-enter route, and the walk ends with the position at the route
  // count.
  int pos = 0;
  while (const EngineEvent* e = o.NextEventRoute(EVENT_LBUTTON_CLICK, &pos)) walked.push_back(e->param1);
  EXPECT_EQ(walked, (std::vector<uintptr_t>{1, 3, 4}));
  EXPECT_EQ(pos, 4);

  o.RemoveEventRoutes(EVENT_LBUTTON_CLICK);
  EXPECT_EQ(o.FindEventRoute(EVENT_LBUTTON_CLICK), nullptr);
  EXPECT_NE(o.FindEventRoute(EVENT_MOUSE_ENTER), nullptr);
  // Removing the routes of one event does not switch input off.
  EXPECT_TRUE(o.IsInputEnabled());
}

TEST(GameObjectRoutes, OnlyInputCodesEnableInputAndReachLinkedChildren) {
  GameObject parent, early, late, unlinked;
  parent.RouteEvent(EVENT_LBUTTON_DOWN, 1, COMMAND_BASE, 0, 0);
  parent.AddChild(&early, LINK_ROUTES);
  parent.AddChild(&unlinked, LINK_FACE_DEFAULT);
  EXPECT_EQ(early.GetRouteCount(), 0u);  // routes added before the link stay with the parent
  parent.RouteEvent(EVENT_LBUTTON_CLICK, 1, COMMAND_BASE + 1, 0, 0);
  parent.RouteEvent(COMMAND_BASE, 1, COMMAND_BASE + 2, 0, 0);
  // Linked after the click route was passed on, so late gets only the mouse-leave route, while
  // early gets both. The COMMAND_BASE route stays with the parent.
  early.AddChild(&late, LINK_ROUTES);
  parent.RouteEvent(EVENT_MOUSE_LEAVE, 1, COMMAND_BASE + 3, 0, 0);
  EXPECT_EQ(early.GetRouteCount(), 2u);
  EXPECT_EQ(late.GetRouteCount(), 1u);  // through early
  EXPECT_EQ(unlinked.GetRouteCount(), 0u);
  EXPECT_TRUE(early.IsInputEnabled());

  GameObject plain;
  plain.RouteEvent(COMMAND_BASE, 1, COMMAND_BASE, 0, 0);
  EXPECT_FALSE(plain.IsInputEnabled());
  // Both ends of the range count as input codes. Plain numbers are used, so renumbering the codes
  // fails here.
  EXPECT_TRUE(IsInputCode(19840325));
  EXPECT_TRUE(IsInputCode(19840353));
  EXPECT_FALSE(IsInputCode(19840324));
  EXPECT_FALSE(IsInputCode(19840354));
}

}  // namespace
