/*
 * Exercises the object module from registration to rendering, using real objects placed in a small
 * scene. Registration gives each object its id and depth. Later changes to place, depth or
 * visibility are taken into the draw order and the list of dirty rectangles by Refresh, while
 * several lookups read the object's current values directly. RunObjects then runs the module once,
 * which delivers queued messages, carries out deferred deletions and hands the dirty areas to the
 * painter. Most expected values therefore depend on whether a Refresh or a run came before them,
 * and ids count up from 1 within each test.
 */
#include "engine/core/modules/object_module.h"

#include <gtest/gtest.h>

#include "engine/core/input/route_emitter.h"
#include "tests/engine/objects/scene_test_env.h"

namespace {

using Ids = std::vector<uint32_t>;

// Builds a child of its own while it is being registered.
class BoardWithChild : public ProbeObject {
 public:
  using ProbeObject::ProbeObject;
  // Runs inside the registration of the board, when the board already has its id, so the child
  // registered here gets the next one.
  void OnCreate() override {
    child = new ProbeObject;
    Register(child);
    AddChild(child, LINK_FACE_DEFAULT);
  }
  ProbeObject* child = nullptr;
};

class ObjectRegistry : public SceneTest {};

TEST_F(ObjectRegistry, IdsAndDepthFollowRegistration) {
  ProbeObject* a = Add(100, 100);
  ProbeObject* b = Add(100, 100);
  ProbeObject* c = Add(100, 100);
  EXPECT_EQ(a->GetID(), 1u);
  // The starting depth is the id minus 10000, so -9999 for id 1 and -9997 for id 3. Later objects
  // thus start above earlier ones, yet all of these lie below zero.
  EXPECT_DOUBLE_EQ(a->GetZ(), 1 - 10000.0);
  EXPECT_EQ(b->GetID(), 2u);
  EXPECT_DOUBLE_EQ(c->GetZ(), -9997.0);
  EXPECT_EQ(a->GetCore(), &core_);
  EXPECT_EQ(a->GetObjectModule(), objects_);
  EXPECT_EQ(objects_->GetObjectCount(), 3u);
  EXPECT_EQ(objects_->DrawOrder(), (Ids{1, 2, 3}));

  objects_->RemoveObject(2);
  ProbeObject* d = Add(100, 100);
  EXPECT_EQ(d->GetID(), 4u);  // ids are never reused
  EXPECT_EQ(objects_->FindObjectById(2), nullptr);
  EXPECT_EQ(objects_->FindObjectById(4), d);
}

TEST_F(ObjectRegistry, ChildrenBuiltInOnCreateRegisterAfterTheirParentAndTakeItsOwner) {
  ProbeObject* owner = Add(0, 0);
  auto* board = new BoardWithChild;
  // The owner has to be set before AddObject, because the child is registered inside that call and
  // takes the board's owner at that moment.
  board->SetOwner(owner);
  objects_->AddObject(board, nullptr);
  ASSERT_NE(board->child, nullptr);
  EXPECT_EQ(board->GetID(), 2u);
  EXPECT_EQ(board->child->GetID(), 3u);
  EXPECT_EQ(board->child->GetOwner(), owner);
  EXPECT_EQ(board->child->GetParent(), board);

  // The New calls take the object they are made for, but the result belongs to that object's
  // owner, not to the board itself.
  SceneObject* plain = objects_->NewObject(board);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetID(), 4u);
  EXPECT_EQ(plain->GetOwner(), owner);
  ImageDesc desc;
  SceneObject* picture = objects_->NewPicture(desc, board);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetOwner(), owner);
  SceneObject* canvas = objects_->NewCanvas(10, 10, kNoColor, board);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetOwner(), owner);
}

TEST_F(ObjectRegistry, LookupsByNameFocusAndLayer) {
  ProbeObject* a = Add(0, 0);
  ProbeObject* b = Add(0, 0);
  ProbeObject* c = Add(0, 0);
  b->SetName("twin");
  c->SetName("twin");
  // With two objects of one name the one registered first is returned. An unknown name and a null
  // name both give null.
  EXPECT_EQ(objects_->FindObjectByName("twin"), b);
  EXPECT_EQ(objects_->FindObjectByName("none"), nullptr);
  EXPECT_EQ(objects_->FindObjectByName(nullptr), nullptr);

  a->AddChild(b, 0);
  b->AddChild(c, 0);
  // The search starts at the object itself and climbs the parents 3, 2, 1, giving 0 when none
  // accepts focus. Once 3 is focusable it is its own answer and hides 1.
  EXPECT_EQ(objects_->FindFocusableAncestor(3), 0u);
  a->SetFocusable(1);
  EXPECT_EQ(objects_->FindFocusableAncestor(3), 1u);
  c->SetFocusable(1);
  EXPECT_EQ(objects_->FindFocusableAncestor(3), 3u);

  // The maximum starts from 0, so depths such as -9999 do not show in the result.
  EXPECT_DOUBLE_EQ(objects_->MaxZInLayer(0), 0.0);  // all below zero
  a->SetZ(7.5);
  EXPECT_DOUBLE_EQ(objects_->MaxZInLayer(0), 7.5);
  // Goes one above the highest depth in the layer: 7.5 + 1 = 8.5.
  b->BringToFront();
  EXPECT_DOUBLE_EQ(b->GetZ(), 8.5);
}

// Ids 256 apart are looked up turn about; one of them goes, the other and
// the newcomers are still found.
TEST_F(ObjectRegistry, LookupsByIdAnswerTheLiveObjectOfThatIdOnly) {
  // Ids start at 1, so a null entry at index 0 lets o[id] be used without an offset.
  std::vector<ProbeObject*> o(1);  // by id
  for (int i = 1; i <= 300; ++i) o.push_back(Add(100, 100));
  // 5 and 261 differ by 256, as do 44 and 300. A lookup that remembered results by the low eight
  // bits of the id alone would mix up each pair.
  for (uint32_t id : {5u, 261u, 5u, 261u, 300u, 44u}) EXPECT_EQ(objects_->FindObjectById(id), o[id]) << id;
  objects_->RemoveObject(261);
  EXPECT_EQ(objects_->FindObjectById(261), nullptr);
  EXPECT_EQ(objects_->FindObjectById(5), o[5]);
  ProbeObject* late = Add(100, 100);
  ASSERT_EQ(late->GetID(), 301u);
  // 45 and 301 form another such pair. Asking for the old one first means that a remembered answer
  // for it must not be given for the newcomer.
  EXPECT_EQ(objects_->FindObjectById(45), o[45]);
  EXPECT_EQ(objects_->FindObjectById(301), late);
  // A removal message naming the gone id finds nothing to remove.
  core_.SendModuleMessage(kObjectModuleId, module_msg::kRemoveObject, 0, 261);
  EXPECT_EQ(objects_->GetObjectCount(), 300u);
  // Clears the areas marked by the registrations and the removal, so that the rectangle below
  // comes from the move alone.
  RunObjects();
  o[5]->MoveBy(30, 0);
  o[5]->Refresh();
  // The object is 20 x 20 around its position: 90..110 across before the move and 120..140 after
  // it. Both areas have the same rows, so they merge into one rectangle across the gap of ten
  // pixels.
  EXPECT_EQ(objects_->DirtyRects(), (std::vector<Rect>{{90, 90, 140, 110}}));
}

class DrawOrder : public SceneTest {};

TEST_F(DrawOrder, LayerThenDepthThenIdAndPointLookup) {
  ProbeObject* a = Add(100, 100);
  ProbeObject* b = Add(100, 100);
  ProbeObject* c = Add(100, 100);
  ProbeObject* top = Add(100, 100);
  for (ProbeObject* o : {a, b, c, top}) o->SetInputEnabled(1);
  a->SetZ(5);
  b->SetZ(5);
  c->SetLayer(5);
  c->SetZ(-500);
  top->SetZ(1);
  for (ProbeObject* o : {a, b, c, top}) o->Refresh();
  // Layer 0 comes first: 4 at depth 1, then 1 and 2, both at depth 5 and so ordered by id. 3 comes
  // last because of its layer, in spite of its depth of -500.
  EXPECT_EQ(objects_->DrawOrder(), (Ids{4, 1, 2, 3}));
  EXPECT_EQ(objects_->IsDrawOrderValid(), 1);
  // The result is one less than the position in the list: 4 stands at position 0 and gives -1, 3
  // stands at position 3 and gives 2. An id that is not listed gives 3 here, the same as one past
  // the end would.
  EXPECT_EQ(objects_->DrawIndexOf(4), -1);
  EXPECT_EQ(objects_->DrawIndexOf(3), 2);
  EXPECT_EQ(objects_->DrawIndexOf(99), 3);

  // Layer 5 wins whatever its depth.
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), c);
  c->SetInputEnabled(0);
  // Equal layer and depth: the lower id, drawn first.
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), a);
  // The flag lets the lookup pass through a to the next object at the point. It takes effect
  // without a Refresh.
  a->AddFlags(OBJECT_INPUT_THROUGH);
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), b);
  EXPECT_EQ(objects_->ObjectAtPoint(300, 300), nullptr);
}

TEST_F(DrawOrder, HitThresholdHidesLowLayerZeroObjects) {
  ProbeObject* low = Add(100, 100);
  low->SetInputEnabled(1);
  // In layer 0 an object must lie strictly above the threshold to be hit: -9999 and 0.0 fail, 0.5
  // passes. Other layers are exempt, which is why -50 in layer 1 is hit further down.
  objects_->SetHitThreshold(0.0);
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), nullptr);
  low->SetZ(0.0);
  low->Refresh();
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), nullptr);
  low->SetZ(0.5);
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), low);
  low->SetZ(-50);
  low->SetLayer(1);
  low->Refresh();
  EXPECT_EQ(objects_->ObjectAtPoint(100, 100), low);
}

// Three ways to stay out of the list: never shown, shown but with drawing switched off, and
// outside the view. None of them may mark an area either, or passes would redraw places where
// nothing changed.
TEST_F(DrawOrder, OnlyShownDrawnObjectsInViewAreListedOrDirtied) {
  auto* hidden = new ProbeObject;
  hidden->MoveTo(100, 100);
  hidden->Resize(20, 20);
  objects_->AddObject(hidden, nullptr);
  auto* off = new ProbeObject;
  off->MoveTo(100, 100);
  off->Resize(20, 20);
  off->Show();
  off->SetVisible(0);
  objects_->AddObject(off, nullptr);
  ProbeObject* far = Add(5000, 5000);
  EXPECT_TRUE(objects_->DrawOrder().empty());
  EXPECT_TRUE(objects_->DirtyRects().empty());
  // Moving an object that is not shown marks neither its old nor its new place.
  hidden->MoveBy(30, 0);
  hidden->Refresh();
  EXPECT_TRUE(objects_->DirtyRects().empty());

  hidden->Show();
  hidden->Refresh();
  EXPECT_EQ(objects_->DrawOrder(), (Ids{1}));
  ASSERT_EQ(objects_->DirtyRects().size(), 1u);
  // Just the new place around x 130 is marked. The object was never on screen at x 100, so there
  // is nothing to erase there.
  EXPECT_EQ(objects_->DirtyRects()[0], (Rect{120, 90, 140, 110}));

  // Moving the view brings the far one in and the others out.
  objects_->SetViewCentre(5000, 5000);
  // The view is 800 x 600, so half of it, 400 and 300, lies on each side of the centre.
  EXPECT_EQ(objects_->GetViewRect(), (Rect{4600, 4700, 5400, 5300}));
  EXPECT_EQ(objects_->DrawOrder(), (Ids{far->GetID()}));
  EXPECT_EQ(objects_->ObjectAtPoint(400, 300), nullptr);  // input not enabled
  far->SetInputEnabled(1);
  // The point is given in window coordinates: 400 + 4600 and 300 + 4700 lead to 5000, 5000 in the
  // scene.
  EXPECT_EQ(objects_->ObjectAtPoint(400, 300), far);
}

// Objects shown, hidden, raised and lowered leave and take their places in
// the draw order one at a time; the others keep theirs.
TEST_F(DrawOrder, ObjectsTakenOutAndPutBackKeepTheRestInOrder) {
  ProbeObject* o[4];
  for (ProbeObject*& p : o) {
    p = Add(100, 100);
    p->SetInputEnabled(1);
  }
  ProbeObject *a = o[0], *b = o[1], *c = o[2], *d = o[3];
  // Each step starts from the state the previous one left, so the steps cannot be reordered or run
  // singly. For example, a keeps depth 100 while hidden and therefore comes back on top.
  struct Step {
    const char* what;
    std::function<void()> change;
    Ids order;
  };
  const Step steps[] = {
      {"from the middle", [&] { b->Hide(); }, {1, 3, 4}},
      {"back into the middle", [&] { b->Show(); }, {1, 2, 3, 4}},
      {"bottom to top", [&] { a->SetZ(100); }, {2, 3, 4, 1}},
      {"from the top", [&] { a->Hide(); }, {2, 3, 4}},
      {"top to bottom", [&] { d->SetZ(-20000); }, {4, 2, 3}},
      {"back on top", [&] { a->Show(); }, {4, 2, 3, 1}},
      {"from the bottom", [&] { d->Hide(); }, {2, 3, 1}},
      {"onto a higher layer", [&] { c->SetLayer(2); }, {2, 1, 3}},
      {"back onto the bottom", [&] { d->Show(); }, {4, 2, 1, 3}},
      {"the last two out", [&] { c->Hide(); a->Hide(); }, {4, 2}},
      {"all out", [&] { d->Hide(); b->Hide(); }, {}},
      {"one into the empty list", [&] { c->Show(); }, {3}},
      {"under it", [&] { b->Show(); }, {2, 3}},
      {"between", [&] { a->Show(); a->SetLayer(2); a->SetZ(-20000); }, {2, 1, 3}},
  };
  for (const Step& s : steps) {
    s.change();
    // Unchanged objects are refreshed as well, which must leave their places alone.
    for (ProbeObject* p : o) p->Refresh();
    EXPECT_EQ(objects_->DrawOrder(), s.order) << s.what;
    EXPECT_EQ(objects_->IsDrawOrderValid(), 1) << s.what;
    // The list runs from bottom to top, so its last id is the one to be hit. Ids start at 1 and
    // the array at 0. No two objects share both layer and depth here, so the tie rule of the point
    // lookup does not come into play.
    ProbeObject* top = s.order.empty() ? nullptr : o[s.order.back() - 1];
    EXPECT_EQ(objects_->ObjectAtPoint(100, 100), top) << s.what;
  }
}

class MarkedAreas : public SceneTest {
 public:
  // Public because the case functions call it through a MarkedAreas reference, which gives a
  // derived test no access to protected members.
  void Render() { RunObjects(); }

 protected:
  // Registered over `r`, with what its registration marked drawn.
  ProbeObject* Over(const Rect& r) {
    const int32_t w = RectWidth(r), h = RectHeight(r);
    // Add takes the centre, and half of an odd size is rounded up. For the columns 0..5 the width
    // is 5 and the centre 3, from which the object arrives at the same left edge 0 again.
    ProbeObject* o = Add(r.left + (w + 1) / 2, r.top + (h + 1) / 2, w, h);
    RunObjects();
    return o;
  }
};

// An object refreshed again with nothing changed may still have to mark its
// area: the list may have been emptied or grown around it since, or a change
// other than its place may move it in the draw order.
TEST_F(MarkedAreas, AnObjectRefreshedAgainMarksAndMovesAsItsFirstRefreshWould) {
  const Rect a_area{0, 0, 10, 10};
  struct Case {
    const char* what;
    std::vector<Rect> others;  // b, c: registered after the object
    std::function<void(MarkedAreas&, ProbeObject* a, std::vector<ProbeObject*>& o)> steps;
    std::vector<Rect> expected;
    Ids order;  // relative: 1 is the object, 2 and 3 the others
  };
  const Case cases[] = {
      {"twice at once", {}, [](auto&, auto* a, auto&) { a->Refresh(); a->Refresh(); }, {a_area}, {1}},
      {"moved and moved back between", {},
       [](auto&, auto* a, auto&) {
         // The stop at x 100 leaves no mark, since places are compared when Refresh runs and not
         // at each move.
         a->Refresh();
         a->MoveBy(100, 0);
         a->MoveBy(-100, 0);
         a->Refresh();
       },
       {a_area}, {1}},
      {"after a render pass", {},
       [](auto& t, auto* a, auto&) {
         // The pass empties the list, so an object that merely remembered having marked its area
         // would leave it undrawn the second time.
         a->Refresh();
         t.Render();
         a->Refresh();
       },
       {a_area}, {1}},
      {"after a render pass and one in its columns", {{0, 100, 10, 110}},
       [](auto& t, auto* a, auto& o) {
         // After the pass the other object marks 0, 100 to 10, 110. The area of a has the same
         // columns 0..10, so the two join into one rectangle of 110 rows.
         a->Refresh();
         t.Render();
         o[0]->Refresh();
         a->Refresh();
       },
       {{0, 0, 10, 110}}, {1, 2}},
      // Two halves of a row below it merge into one whose columns its area
      // shares: marked again, it joins them.
      {"a rectangle grown into its columns", {{0, 50, 5, 60}, {5, 50, 10, 60}},
       [](auto&, auto* a, auto& o) {
         // The first half has columns 0..5 and stays apart from a's 0..10. The second half merges
         // with it into 0, 50 to 10, 60, whose columns now equal a's. Marking a again grows that
         // rectangle up to row 0, while a's own earlier entry stays in the list.
         o[0]->Refresh();
         a->Refresh();
         o[1]->Refresh();
         a->Refresh();
       },
       {{0, 0, 10, 60}, a_area}, {1, 2, 3}},
      {"raised over another at the same place", {a_area},
       [](auto&, auto* a, auto& o) {
         // The area is already listed and has not changed, but the depth has. Skipping the Refresh
         // for that reason would leave the order at 1, 2.
         a->Refresh();
         o[0]->Refresh();
         a->SetZ(5);
         a->Refresh();
       },
       {a_area}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeObject* a = Over(a_area);
    std::vector<ProbeObject*> others;
    for (const Rect& r : c.others) others.push_back(Over(r));
    c.steps(*this, a, others);
    EXPECT_EQ(objects_->DirtyRects(), c.expected);
    Ids order;
    // Ids keep rising from case to case, so they are counted from a: a becomes 1 and the next two
    // 2 and 3.
    for (uint32_t id : objects_->DrawOrder()) order.push_back(id - a->GetID() + 1);
    EXPECT_EQ(order, c.order);
    // The cases share one scene, so the objects are removed and a pass is run before the next case
    // counts its rectangles.
    for (ProbeObject* o : others) objects_->RemoveObject(o->GetID());
    objects_->RemoveObject(a->GetID());
    RunObjects();
  }
}

class ObjectEvents : public SceneTest {
 protected:
  ProbeObject* sender_ = nullptr;
  // The base must be set up first, as Add needs the loaded module. The sender takes id 1, so
  // targets start at 2.
  void SetUp() override {
    SceneTest::SetUp();
    sender_ = Add(0, 0);
  }
};

TEST_F(ObjectEvents, SentEventsReturnTheTargetsResult) {
  ProbeObject* target = Add(0, 0);
  target->result = 7;
  EngineEvent e;
  // SendEvent calls the target before it returns, which is how the handler's result can be passed
  // back.
  EXPECT_EQ(sender_->SendEvent(MakeRect(&e, target->GetID(), COMMAND_BASE, 11, 22)), 7);
  ASSERT_EQ(target->events.size(), 1u);
  EXPECT_EQ(target->events[0].param1, 11u);
  EXPECT_EQ(target->events[0].param2, 22u);
  // An unknown id, target 0 and code 0 each give 0 and reach no handler. The count of events below
  // stays at 1.
  EXPECT_EQ(sender_->SendEvent(MakeRect(&e, 99, COMMAND_BASE, 0, 0)), 0);
  EXPECT_EQ(sender_->SendEvent(MakeRect(&e, 0, COMMAND_BASE, 0, 0)), 0);
  EXPECT_EQ(sender_->SendEvent(MakeRect(&e, target->GetID(), 0, 0, 0)), 0);
  EXPECT_EQ(target->events.size(), 1u);
}

TEST_F(ObjectEvents, PostedEventsArriveOnALaterRunInOrderAndNeverReentrantly) {
  ProbeObject* target = Add(0, 0);
  int depth = 0;
  target->on_event = [&](ProbeObject* self, const EngineEvent* e) {
    // If the post below called the handler directly, depth would still be 1 on the inner entry and
    // this check would fail.
    EXPECT_EQ(depth++, 0);
    // Just the first event posts another one. Without this condition each delivery would queue the
    // next.
    if (e->param1 == 1) {
      EngineEvent again{self->GetID(), COMMAND_BASE, 3, 0};
      self->PostEvent(&again);
    }
    --depth;
  };
  EngineEvent e{target->GetID(), COMMAND_BASE, 1, 0};
  sender_->PostEvent(&e);
  // PostEvent has taken a copy, so the same variable can be changed and posted again while the
  // first is still waiting.
  e.param1 = 2;
  sender_->PostEvent(&e);
  e.target = 0;
  sender_->PostEvent(&e);  // dropped at once
  EXPECT_TRUE(target->events.empty());
  // Read while the copies of events 1 and 2 are still queued, so the count must be higher once
  // both have been delivered.
  uint32_t free_before = objects_->EventPool().GetFree();
  RunObjects();
  ASSERT_EQ(target->events.size(), 2u);
  EXPECT_EQ(target->events[0].param1, 1u);
  EXPECT_EQ(target->events[1].param1, 2u);
  // Event 3 was posted during the previous run and waits for this one, so a handler that keeps
  // posting cannot hold up a single run.
  RunObjects();
  ASSERT_EQ(target->events.size(), 3u);
  EXPECT_EQ(target->events[2].param1, 3u);
  EXPECT_GT(objects_->EventPool().GetFree(), free_before);  // every copy went back
}

TEST_F(ObjectEvents, QueuedCopyIsFreedEvenWhenTheTargetIsGone) {
  ProbeObject* target = Add(0, 0);
  uint32_t free_at_start = objects_->EventPool().GetFree();
  EngineEvent e{target->GetID(), COMMAND_BASE, 0, 0};
  sender_->PostEvent(&e);
  EXPECT_LT(objects_->EventPool().GetFree(), free_at_start);
  // The target goes while its event is queued. The run finds nobody to deliver to but still has to
  // return the block, or the pool would shrink with each such event.
  objects_->RemoveObject(target->GetID());
  RunObjects();
  EXPECT_EQ(objects_->EventPool().GetFree(), free_at_start);
}

// A global, because the release function travels as a plain address in a message parameter and so
// cannot capture a counter.
int g_released = 0;
void CountingRelease(uintptr_t, EngineEvent* e, uintptr_t) {
  ++g_released;
  delete e;
}

// Takes the id of the input module, so routed events are sent back here after delivery. It owns
// the pools they come from, which lets the test check that each block returns.
class RecordingInput : public EngineModule {
 public:
  RecordingInput() {
    events.Init(sizeof(EngineEvent), 8);
    snapshots.Init(sizeof(InputSnapshot), 8);
  }
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override {
    DrainMessages();
    return 1;
  }
  uint32_t GetID() const override { return kInputModuleId; }
  const char* GetName() const override { return "InputModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    if (message == module_msg::kInputDelivered) {
      ++returned;
      // Gives back the event and the snapshot that may hang on it. Messages are handled while Run
      // drains the queue, so nothing returns before this module has run.
      ReturnRoutedInput(reinterpret_cast<EngineEvent*>(wparam), Pools());
    }
    return 0;
  }
  RoutePools Pools() { return RoutePools{&events, &snapshots}; }
  MemoryPool events, snapshots;
  int returned = 0;
};

TEST_F(ObjectEvents, HeapAndInputEventsAreHandedBackAfterDelivery) {
  ProbeObject* target = Add(0, 0);
  auto* input = new RecordingInput;
  ASSERT_EQ(core_.LoadModule(input, 1, 0), QUILLMOSS_RETURN_OK);

  // The second parameter names the function that frees the event after delivery. With 0, as in the
  // next message, the module deletes the event itself.
  core_.PostModuleMessage(kObjectModuleId, module_msg::kDeliverHeapEvent,
                          reinterpret_cast<uintptr_t>(new EngineEvent{target->GetID(), COMMAND_BASE, 1, 0}),
                          reinterpret_cast<uintptr_t>(&CountingRelease));
  core_.PostModuleMessage(kObjectModuleId, module_msg::kDeliverHeapEvent,
                          reinterpret_cast<uintptr_t>(new EngineEvent{target->GetID(), COMMAND_BASE, 2, 0}), 0);
  g_released = 0;
  RunObjects();
  EXPECT_EQ(target->events.size(), 2u);
  EXPECT_EQ(g_released, 1);  // the other one was deleted (the leak check sees it)

  // Routed input: two routes of one code, emitted in the order added; a
  // route's own param2 is kept, otherwise the snapshot of the moment.
  ProbeObject* board = Add(0, 0);
  ProbeObject* button = Add(0, 0);
  const uint32_t kCmd = ProbeObject::kSnapshotCodes + 1;
  // The route names the target, the code to send and both parameters. With param2 at 0 the event
  // carries a snapshot there instead, while the 77 of the next route is kept.
  button->RouteEvent(EVENT_LBUTTON_DRAG, board->GetID(), kCmd, 5, 0);
  button->RouteEvent(EVENT_LBUTTON_DRAG, board->GetID(), COMMAND_BASE, 6, 77);
  InputSnapshot state;
  state.move_x = 3;
  state.move_y = -4;
  state.hover_id = button->GetID();
  // The result tells whether something was sent, not how much: this call emits two events and
  // returns 1. No route for the click, object 0 and the unknown object 999 give 0.
  EXPECT_EQ(EmitRoutedInput(core_, *objects_, EVENT_LBUTTON_DRAG, button->GetID(), state, input->Pools()), 1);
  EXPECT_EQ(EmitRoutedInput(core_, *objects_, EVENT_LBUTTON_CLICK, button->GetID(), state, input->Pools()), 0);
  EXPECT_EQ(EmitRoutedInput(core_, *objects_, EVENT_LBUTTON_DRAG, 0, state, input->Pools()), 0);
  EXPECT_EQ(EmitRoutedInput(core_, *objects_, EVENT_LBUTTON_DRAG, 999, state, input->Pools()), 0);
  // A code that is not an input event needs no route and goes to the object itself.
  EXPECT_EQ(EmitRoutedInput(core_, *objects_, COMMAND_BASE + 9, button->GetID(), state, input->Pools()), 1);
  state.move_x = 100;  // later changes do not reach the emitted snapshot
  EXPECT_TRUE(board->events.empty());
  RunObjects();
  ASSERT_EQ(board->events.size(), 2u);
  EXPECT_EQ(board->events[0].code, kCmd);
  EXPECT_EQ(board->events[0].param1, 5u);
  ASSERT_EQ(board->snapshots.size(), 1u);
  EXPECT_EQ(board->snapshots[0].move_x, 3);
  EXPECT_EQ(board->snapshots[0].move_y, -4);
  EXPECT_EQ(board->snapshots[0].hover_id, button->GetID());
  EXPECT_EQ(board->events[1].code, COMMAND_BASE);
  EXPECT_EQ(board->events[1].param2, 77u);
  ASSERT_EQ(button->events.size(), 1u);  // the non-input code, to the object itself
  EXPECT_EQ(button->events[0].code, COMMAND_BASE + 9);

  // RunObjects has queued the returns, and the input module needs a run of its own to take them.
  // There are three: two from the drag and one sent straight to the button.
  core_.RunModule(input, 1000);
  EXPECT_EQ(input->returned, 3);
  EXPECT_EQ(input->events.GetFree(), input->events.GetTotal());
  EXPECT_EQ(input->snapshots.GetFree(), input->snapshots.GetTotal());
}

class DestroyObjects : public SceneTest {};

TEST_F(DestroyObjects, ParentTakesAlongOnlyChildrenLinkedForDestruction) {
  ProbeObject* parent = Add(100, 100);
  ProbeObject* owned = Add(100, 100);
  ProbeObject* grandchild = Add(100, 100);
  ProbeObject* loose = Add(100, 100);
  parent->AddChild(owned, LINK_DESTROY);
  // LINK_FACE_DEFAULT includes the destroy bit, so the grandchild goes with its parent. The next
  // link removes that bit, and loose survives with its parent cleared.
  owned->AddChild(grandchild, LINK_FACE_DEFAULT);
  parent->AddChild(loose, LINK_FACE_DEFAULT & ~LINK_DESTROY);
  core_.PostModuleMessage(kObjectModuleId, module_msg::kRemoveObject,
                          reinterpret_cast<uintptr_t>(static_cast<SceneObject*>(parent)), parent->GetID());
  RunObjects();
  // The parent first; each child from inside its parent's destructor.
  EXPECT_EQ(log_, (std::vector<std::string>{"~1", "~2", "~3"}));
  EXPECT_EQ(objects_->GetObjectCount(), 1u);
  EXPECT_EQ(objects_->FindObjectById(4), loose);
  EXPECT_EQ(loose->GetParent(), nullptr);
  EXPECT_EQ(objects_->DrawOrder(), (Ids{4}));
}

TEST_F(DestroyObjects, StaleRemovalMessagesAreDropped) {
  ProbeObject* a = Add(100, 100);
  ProbeObject* b = Add(100, 100);
  // The address is kept as a number, because the object behind it is gone when the later messages
  // are handled.
  auto ptr = reinterpret_cast<uintptr_t>(static_cast<SceneObject*>(a));
  // The first message deletes a. The second finds no object with id 1. The third finds b under id
  // 2, but its address differs from the one sent, so b stays.
  core_.PostModuleMessage(kObjectModuleId, module_msg::kRemoveObject, ptr, a->GetID());
  core_.PostModuleMessage(kObjectModuleId, module_msg::kRemoveObject, ptr, a->GetID());
  // A pointer that does not match the id it was saved with.
  core_.PostModuleMessage(kObjectModuleId, module_msg::kRemoveObject, ptr, b->GetID());
  RunObjects();  // the second message names a freed object: only its id is looked at
  EXPECT_EQ(log_, (std::vector<std::string>{"~1"}));
  EXPECT_EQ(objects_->FindObjectById(2), b);
  objects_->OnMessage(module_msg::kRemoveObject, reinterpret_cast<uintptr_t>(static_cast<SceneObject*>(b)), 0);
  EXPECT_EQ(objects_->GetObjectCount(), 0u);  // without an id it is found by address
}

TEST_F(DestroyObjects, AChildHandlerDestroyingItsParentDefersItsOwnDeletion) {
  ProbeObject* parent = Add(100, 100);
  ProbeObject* child = Add(100, 100);
  ProbeObject* sender = Add(100, 100);
  parent->AddChild(child, LINK_DESTROY);
  // The event arrives synchronously, so the child is still inside its handler when its parent is
  // destroyed. Deleting it there would pull the object from under the running code. It is just
  // detached, stays findable, and is deleted by the next run.
  child->on_event = [this](ProbeObject*, const EngineEvent*) { objects_->RemoveObject(1); };
  EngineEvent e{child->GetID(), COMMAND_BASE, 0, 0};
  sender->SendEvent(&e);
  EXPECT_EQ(log_, (std::vector<std::string>{"~1"}));
  EXPECT_EQ(objects_->FindObjectById(2), child);
  EXPECT_EQ(child->GetParent(), nullptr);
  RunObjects();
  EXPECT_EQ(log_, (std::vector<std::string>{"~1", "~2"}));
}

TEST_F(DestroyObjects, ImmediateSelfDestructionFromItsOwnHandler) {
  ProbeObject* self = Add(100, 100);
  ProbeObject* other = Add(100, 100);
  self->on_event = [this](ProbeObject* o, const EngineEvent*) {
    // A sent message is handled at once, unlike a posted one, so this asks for deletion while the
    // handler of the same object is running.
    core_.SendModuleMessage(kObjectModuleId, module_msg::kRemoveObject,
                            reinterpret_cast<uintptr_t>(static_cast<SceneObject*>(o)), o->GetID());
  };
  EngineEvent e{self->GetID(), COMMAND_BASE, 0, 0};
#ifdef NDEBUG
  // With assertions compiled out the request is put off until the next run. With them enabled the
  // same call stops the program, which the other branch expects.
  other->SendEvent(&e);
  EXPECT_EQ(objects_->FindObjectById(1), self);  // refused for now
  RunObjects();
  EXPECT_EQ(log_, (std::vector<std::string>{"~1"}));
#else
  // This style starts the test binary afresh for the child process instead of going on from a fork
  // of the running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(other->SendEvent(&e), "deferred destroy");
#endif
}

TEST_F(DestroyObjects, ReleaseDestroysEverything) {
  ProbeObject* a = Add(100, 100);
  // The first object is reachable both through the registry and through its parent, yet its
  // destructor must run once. Three log entries for three objects show that.
  Add(100, 100)->AddChild(a, LINK_DESTROY);
  Add(100, 100);
  EngineEvent e{1, COMMAND_BASE, 0, 0};
  // Leaves an event in the queue for an object that the unloading destroys.
  a->PostEvent(&e);
  core_.UnloadModule(kObjectModuleId);
  EXPECT_EQ(log_.size(), 3u);
}

class RenderPass : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    painter_ = LoadPainter();
  }
  RecordingPainter* painter_ = nullptr;
  // The images are alike and fully opaque. The tests tell them apart by the address of their
  // frame.
  TestImage image_a_{4, 4, [](int, int) { return true; }};
  TestImage image_b_{4, 4, [](int, int) { return true; }};
  TestImage image_c_{4, 4, [](int, int) { return true; }};
};

TEST_F(RenderPass, SendsMergedRectsAndTouchedObjectsBottomFirst) {
  objects_->SetViewCentre(500, 400);  // view 100..900 x 100..700
  RunObjects();
  // Drops the frames sent while the scene was being set up, so that index 0 is the first frame of
  // the test itself.
  painter_->frames.clear();
  ProbeObject* a = Add(200, 200, 20, 20, image_a_.frame());
  Add(210, 200, 20, 20, image_b_.frame());
  Add(600, 600, 20, 20, image_c_.frame());
  Add(205, 205, 50, 50);  // no image: never drawn
  a->SetZ(10);
  a->Refresh();
  RunObjects();
  ASSERT_EQ(painter_->frames.size(), 1u);
  const RenderSnapshot& f = painter_->frames[0];
  EXPECT_EQ(f.centre_x, 500);
  EXPECT_EQ(f.centre_y, 400);
  // In window coordinates: a's and b's rows merged, then replaced by the
  // plain object's area that covers them; c apart.
  ASSERT_EQ(f.rects.size(), 2u);
  // In the scene a covers 190..210 and b 200..220 in the same rows, and the plain object covers
  // 180..230 both ways. Subtracting the view's corner at 100, 100 gives 80..130.
  EXPECT_EQ(f.rects[0], (Rect{80, 80, 130, 130}));
  EXPECT_EQ(f.rects[1], (Rect{490, 490, 510, 510}));
  ASSERT_EQ(f.records.size(), 3u);
  EXPECT_EQ(f.records[0].image, image_b_.frame());  // b below a now
  // Raising a to depth 10 puts it last. Record positions are centres in the window, so b's x is
  // 210 - 100 = 110.
  EXPECT_DOUBLE_EQ(f.records[0].x, 110);
  EXPECT_EQ(f.records[1].image, image_c_.frame());
  EXPECT_EQ(f.records[2].image, image_a_.frame());
  EXPECT_DOUBLE_EQ(f.records[2].y, 100);
  RunObjects();
  EXPECT_EQ(painter_->frames.size(), 1u);  // nothing dirty, nothing sent
}

TEST_F(RenderPass, MovedObjectRedrawsWhereItWasAndWhereItIs) {
  ProbeObject* a = Add(100, 100, 20, 20, image_a_.frame());
  ProbeObject* under = Add(300, 100, 20, 20, image_b_.frame());
  under->SetZ(-20000);
  under->Refresh();
  RunObjects();
  painter_->frames.clear();
  a->MoveTo(300, 140);
  a->Refresh();
  RunObjects();
  ASSERT_EQ(painter_->frames.size(), 1u);
  const RenderSnapshot& f = painter_->frames[0];
  // The old and new places differ in both rows and columns and stay separate. One rectangle around
  // both would run from 90, 90 to 310, 150 and would also redraw the object at 300, 100.
  ASSERT_EQ(f.rects.size(), 2u);
  EXPECT_EQ(f.rects[0], (Rect{90, 90, 110, 110}));
  EXPECT_EQ(f.rects[1], (Rect{290, 130, 310, 150}));
  ASSERT_EQ(f.records.size(), 1u);  // `under` touches neither
  EXPECT_EQ(f.records[0].image, image_a_.frame());
}

TEST_F(RenderPass, RotatedBoundsMayDrawAnObjectItsOutlineMisses) {
  ProbeObject* turned = Add(100, 100, 20, 20, image_a_.frame());
  RunObjects();
  turned->SetAngle(45);
  turned->Refresh();
  RunObjects();
  painter_->frames.clear();
  // A dirty spot that the diamond misses but its turned bounding square touches.
  objects_->AddDirtyRect(Rect{99, 81, 102, 83});
  RunObjects();
  ASSERT_EQ(painter_->frames.size(), 1u);
  EXPECT_EQ(painter_->frames[0].records.size(), 1u);
}

TEST_F(RenderPass, NothingIsSentWhileMinimisedAndAllOfItAfter) {
  bool minimised = true;
  // The probe is asked again on later runs and reads the variable by reference, so changing the
  // flag is enough to resume sending.
  objects_->SetMinimisedProbe([&] { return minimised; });
  RunObjects();
  painter_->frames.clear();
  Add(100, 100, 20, 20, image_a_.frame());
  RunObjects();
  Add(400, 300, 20, 20, image_b_.frame());
  RunObjects();
  EXPECT_TRUE(painter_->frames.empty());
  // Both areas have outlived their runs. Dropping them while minimised would leave gaps once the
  // window is back.
  EXPECT_EQ(objects_->DirtyRects().size(), 2u);
  minimised = false;
  RunObjects();
  ASSERT_EQ(painter_->frames.size(), 1u);
  EXPECT_EQ(painter_->frames[0].rects.size(), 2u);
  EXPECT_EQ(painter_->frames[0].records.size(), 2u);
  EXPECT_TRUE(objects_->DirtyRects().empty());
}

TEST_F(RenderPass, FullRedrawSendsTheWholeViewAndEveryImage) {
  Add(100, 100, 20, 20, image_a_.frame());
  Add(700, 500, 20, 20, image_b_.frame());
  Add(300, 300);
  RunObjects();
  painter_->frames.clear();
  objects_->SetFullRedraw(1);
  // A mark of one pixel is widened to the whole view. The object without an image adds no record,
  // so two are expected.
  objects_->AddDirtyRect(Rect{0, 0, 1, 1});
  RunObjects();
  ASSERT_EQ(painter_->frames.size(), 1u);
  ASSERT_EQ(painter_->frames[0].rects.size(), 1u);
  EXPECT_EQ(painter_->frames[0].rects[0], (Rect{0, 0, 800, 600}));
  EXPECT_EQ(painter_->frames[0].records.size(), 2u);

  // Switched off first, so that the second full frame is due to the message and not to this
  // setting.
  objects_->SetFullRedraw(0);
  core_.SendModuleMessage(kObjectModuleId, module_msg::kRedrawAll, 0, 0);  // renders at once
  ASSERT_EQ(painter_->frames.size(), 2u);
  EXPECT_EQ(painter_->frames[1].rects[0], (Rect{0, 0, 800, 600}));
  EXPECT_EQ(painter_->frames[1].records.size(), 2u);
}

TEST_F(RenderPass, WithoutAPainterTheListIsFreed) {
  core_.UnloadModule(kPaintModuleId);
  Add(100, 100, 20, 20, image_a_.frame());
  Add(120, 100, 20, 20, image_b_.frame());
  RunObjects();  // the leak check would see a lost list
  EXPECT_TRUE(objects_->DirtyRects().empty());
  // The draw list takes its blocks from this pool, and with nobody to receive it the module has to
  // return them itself.
  EXPECT_EQ(objects_->DrawPool().GetFree(), objects_->DrawPool().GetTotal());
}

}  // namespace
