// The deferred queue: one event at a time in arrival order, Hold, payload
// copies, refused events and receivers that are gone.
#include "engine/objects/deferred_message_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/objects/board_test_env.h"

namespace {

// Records each payload as text and frees it, as receivers must.
class PayloadReceiver : public EngineObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    if (e->code >= COMMAND_BASE) {
      const auto* bytes = reinterpret_cast<const char*>(e->param1);
      got.push_back(std::to_string(e->code - COMMAND_BASE) + ":" + (bytes ? std::string(bytes, e->param2) : "-"));
      std::free(reinterpret_cast<void*>(e->param1));
    }
    return 1;
  }
  std::vector<std::string> got;
};

class DeferredTest : public ClockedWidgetTest {
 protected:
  void SetUp() override {
    ClockedWidgetTest::SetUp();
    queue_ = new DeferredMessageObject;
    owner_->Register(queue_);
    receiver_ = new PayloadReceiver;
    owner_->Register(receiver_);
  }
  int Send(uint32_t n, const std::string& text, uint32_t target = 0) {
    return queue_->Enqueue(target ? target : receiver_->GetID(), COMMAND_BASE + n, text.data(), text.size());
  }
  DeferredMessageObject* queue_ = nullptr;
  PayloadReceiver* receiver_ = nullptr;
};

using Got = std::vector<std::string>;

TEST_F(DeferredTest, EventsGoOneAtATimeInOrder) {
  std::string buffer = "aa";
  EXPECT_EQ(Send(1, buffer), 1);
  buffer = "bb";  // the caller may reuse its data at once
  EXPECT_EQ(Send(2, buffer), 1);
  EXPECT_EQ(Send(3, "cc"), 1);
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"1:aa"}));
  EXPECT_EQ(queue_->GetQueuedCount(), 2u);
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"1:aa"}));  // nothing moves without PostNext
  EXPECT_EQ(queue_->PostNext(), 1);
  Deliver();
  EXPECT_EQ(queue_->PostNext(), 1);
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"1:aa", "2:bb", "3:cc"}));
  EXPECT_EQ(queue_->PostNext(), 0);
  EXPECT_FALSE(queue_->IsBusy());
  Send(4, "");  // idle again: posted at once, without a payload
  Deliver();
  EXPECT_EQ(receiver_->got.back(), "4:-");
  EXPECT_TRUE(queue_->IsBusy());
}

TEST_F(DeferredTest, HoldQueuesEvenTheFirstEvent) {
  queue_->Hold();
  Send(1, "x");
  Send(2, "y");
  Deliver();
  EXPECT_TRUE(receiver_->got.empty());
  EXPECT_EQ(queue_->PostNext(), 1);
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"1:x"}));
}

// Taken and busy, reaching nobody; the next event is not held behind it,
// since no receiver will ask for it.
TEST_F(DeferredTest, EventsWithoutTargetOrCodeOrReceiverReachNobodyAndStallNothing) {
  struct Case {
    const char* name;
    uint32_t target, code;
  } cases[] = {{"no target", 0, COMMAND_BASE}, {"no code", 1, 0}, {"unknown target", 999999, COMMAND_BASE}};
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(queue_->PostNext(), 0);
    const uint32_t target = c.target == 1 ? receiver_->GetID() : c.target;
    EXPECT_EQ(queue_->Enqueue(target, c.code, "z", 1), 1);
    EXPECT_TRUE(queue_->IsBusy());
    EXPECT_EQ(Send(++n, "ok"), 1);
    Deliver();
    EXPECT_EQ(receiver_->got.size(), n);
    EXPECT_EQ(receiver_->got.back(), std::to_string(n) + ":ok");
  }
}

// Queued behind a hold: PostNext passes over what reaches nobody and posts
// the next event at once, without waiting for a later one to come.
TEST_F(DeferredTest, QueuedEventsWithoutTargetOrCodeArePassedOver) {
  struct Case {
    const char* name;
    bool target;
    uint32_t code;
  } cases[] = {{"no target", false, COMMAND_BASE + 9}, {"no code", true, 0}};
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue_->Hold();
    EXPECT_EQ(queue_->Enqueue(c.target ? receiver_->GetID() : 0, c.code, "z", 1), 1);
    EXPECT_EQ(queue_->Enqueue(c.target ? receiver_->GetID() : 0, c.code, "zz", 2), 1);
    EXPECT_EQ(Send(++n, "next"), 1);
    EXPECT_EQ(queue_->GetQueuedCount(), 3u);
    EXPECT_EQ(queue_->PostNext(), 1);
    Deliver();
    ASSERT_EQ(receiver_->got.size(), n);
    EXPECT_EQ(receiver_->got.back(), std::to_string(n) + ":next");
    EXPECT_EQ(queue_->GetQueuedCount(), 0u);
    EXPECT_TRUE(queue_->IsBusy());
    EXPECT_EQ(queue_->PostNext(), 0);
  }
  // Nothing but such events: the queue ends empty and idle.
  queue_->Hold();
  queue_->Enqueue(receiver_->GetID(), 0, "z", 1);
  EXPECT_EQ(queue_->PostNext(), 0);
  EXPECT_FALSE(queue_->IsBusy());
  EXPECT_EQ(queue_->GetQueuedCount(), 0u);
}

TEST_F(DeferredTest, GoneReceiversAreSkippedAndFreed) {
  auto* other = new PayloadReceiver;
  owner_->Register(other);
  Send(1, "a");
  Send(2, "to-other", other->GetID());
  Send(3, "c");
  objects_->RemoveObject(other->GetID());
  Deliver();
  EXPECT_EQ(queue_->PostNext(), 1);  // skips the gone one, frees its copy
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"1:a", "3:c"}));
  EXPECT_EQ(queue_->GetQueuedCount(), 0u);
}

TEST_F(DeferredTest, AReceiverGoneWithItsEventDoesNotStallTheQueue) {
  auto* other = new PayloadReceiver;
  owner_->Register(other);
  Send(1, "first", other->GetID());
  Deliver();
  ASSERT_EQ(other->got.size(), 1u);
  objects_->RemoveObject(other->GetID());  // it never asks for the next one
  Send(2, "b");
  Deliver();
  EXPECT_EQ(receiver_->got, (Got{"2:b"}));
}

TEST_F(DeferredTest, DestroyingTheQueueFreesWhatIsStillQueued) {
  queue_->Hold();
  for (int i = 0; i < 300; ++i) Send(i, std::string(40, 'q'));  // past one block of the queue
  EXPECT_EQ(queue_->GetQueuedCount(), 300u);
  objects_->RemoveObject(queue_->GetID());  // LeakSanitizer checks the copies
  EXPECT_TRUE(receiver_->got.empty());
}

}  // namespace
