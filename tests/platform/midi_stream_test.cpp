/*
 * Drives a MIDI stream by a clock the tests move by hand and checks what reaches the sink, and
 * when. The fixture opens the stream on a recording sink, with a callback that keeps each report
 * under a mutex. A test queues buffers of three-word events (ticks to wait, a zero, the event
 * itself), restarts the stream, advances the clock and settles before it checks that something has
 * not happened yet. For things that must happen it polls with a real-time limit.
 */
#include "pump_until.h"
#include "process_scopes.h"
#include "platform/audio/midi_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/messages/clock.h"
#include "tests/platform/midi_test_sink.h"

namespace {

using midi_test::Recorder;
using midi_test::SharedClock;

// The offset is copied while the callback runs, because the header stays shared with the stream
// and may have changed by the time a test looks. It is 0 when the report carries no header.
struct Report {
  uint32_t message;
  plat::MidiHeader* header;
  uint32_t offset;
};

class MidiStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test clock is in place before the stream opens, and TearDown takes it away only once the
    // stream is gone.
    clock_scope_.emplace(&clock_);
    ASSERT_EQ(plat::MidiStream::Open(&stream_, &MidiStreamTest::Callback, this, &sink_), plat::kMidiOk);
  }
  void TearDown() override {
    // The reset cannot be left to the destructor: m_ and reports_ are declared after stream_, so
    // they would be destroyed first, and a callback made while the stream goes away would still
    // use them.
    stream_.reset();
    clock_scope_.reset();
  }
  static void Callback(plat::MidiStream*, uint32_t msg, void* self, uintptr_t p1, uintptr_t) {
    auto* t = static_cast<MidiStreamTest*>(self);
    auto* h = reinterpret_cast<plat::MidiHeader*>(p1);
    std::lock_guard<std::mutex> lk(t->m_);
    t->reports_.push_back({msg, h, h ? h->offset : 0});
  }
  std::vector<Report> Reports() {
    std::lock_guard<std::mutex> lk(m_);
    return reports_;
  }
  size_t Count(uint32_t msg) {
    size_t n = 0;
    for (auto& r : Reports()) n += r.message == msg;
    return n;
  }
  // Until the stream's thread has played what is due by the clock's time.
  void Settle() { ASSERT_TRUE(stream_->WaitSettled(10000)) << "the stream's thread did not catch up"; }
  // The header points into the vector's own storage, so both must outlive the playing and the
  // vector must not grow meanwhile. A failed assertion in here leaves only this helper, not the
  // test.
  void Queue(plat::MidiHeader& h, std::vector<uint32_t>& words) {
    h.data = reinterpret_cast<uint8_t*>(words.data());
    h.buffer_length = h.bytes_recorded = uint32_t(words.size() * 4);
    ASSERT_EQ(plat::MidiStream::Prepare(&h), plat::kMidiOk);
    ASSERT_EQ(stream_->Out(&h), plat::kMidiOk);
  }

  SharedClock clock_;

  std::optional<qp_test::ClockScope> clock_scope_;
  Recorder sink_;
  std::unique_ptr<plat::MidiStream> stream_;
  std::mutex m_;
  std::vector<Report> reports_;
};

TEST_F(MidiStreamTest, PlaysByTempoAndDivision) {
  ASSERT_EQ(stream_->SetTimeDivision(100), plat::kMidiOk);
  // tempo 500000 us / quarter: 100 ticks = 500 ms; then 250000: 100 ticks = 250 ms.
  std::vector<uint32_t> a = {0, 0, 0x01000000 | 500000, 0, 0, 0x643C90, 100, 0, 0x003C80};
  // The second event begins at byte 12 (three words of four bytes), the offset its position report
  // must carry. The 0x40000000 bit asks for that report and is not part of the message the sink
  // gets.
  std::vector<uint32_t> b = {0, 0, 0x01000000 | 250000, 100, 0, 0x40000000 | 0x7F07B2};
  plat::MidiHeader ha, hb;
  Queue(ha, a);
  Queue(hb, b);
  Settle();
  EXPECT_TRUE(sink_.messages().empty());  // a new stream is paused
  ASSERT_EQ(stream_->Restart(), plat::kMidiOk);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return sink_.messages().size() == 1; }, qp_test::milliseconds(2000)));
  // One millisecond short of the second event, so an event played early shows up here.
  clock_.Advance(499);
  Settle();
  EXPECT_EQ(sink_.messages().size(), 1u);
  clock_.Advance(1);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return Count(plat::kMidiDone) == 1; }, qp_test::milliseconds(2000)));
  EXPECT_EQ(sink_.messages(), (std::vector<uint32_t>{0x643C90, 0x003C80}));
  EXPECT_TRUE(ha.flags & plat::kMidiHeaderDone);
  // The tempo event of the second buffer waits 0 ticks, but its last event is still 100 ticks
  // away.
  EXPECT_FALSE(hb.flags & plat::kMidiHeaderDone);
  clock_.Advance(249);
  Settle();
  EXPECT_EQ(sink_.messages().size(), 2u);
  clock_.Advance(1);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return Count(plat::kMidiDone) == 2; }, qp_test::milliseconds(2000)));
  EXPECT_EQ(sink_.messages().back(), 0x7F07B2u);
  EXPECT_EQ(stream_->Tempo(), 250000u);
  // Position counts ticks, not time: 100 from each buffer, though they took 500 ms and 250 ms.
  EXPECT_EQ(stream_->PositionTicks(), 200u);
  auto r = Reports();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].message, plat::kMidiOpen);
  EXPECT_EQ(r[1].header, &ha);
  EXPECT_EQ(r[2].message, plat::kMidiPosition);
  EXPECT_EQ(r[2].header, &hb);
  EXPECT_EQ(r[2].offset, 12u);
  EXPECT_EQ(r[3].header, &hb);
}

TEST_F(MidiStreamTest, PauseHoldsTheSongsTime) {
  ASSERT_EQ(stream_->SetTimeDivision(100), plat::kMidiOk);
  std::vector<uint32_t> a = {100, 0, 0x643C90};  // default tempo 500000: 500 ms
  plat::MidiHeader h;
  Queue(h, a);
  ASSERT_EQ(stream_->Restart(), plat::kMidiOk);
  clock_.Advance(300);
  Settle();
  ASSERT_EQ(stream_->Pause(), plat::kMidiOk);
  // 300 of the 500 ms are played by now. The paused 5000 must not count, so the note is still due
  // after 200 more: silent at 199, heard at 200.
  clock_.Advance(5000);
  Settle();
  EXPECT_TRUE(sink_.messages().empty());
  ASSERT_EQ(stream_->Restart(), plat::kMidiOk);
  clock_.Advance(199);
  Settle();
  EXPECT_TRUE(sink_.messages().empty());
  clock_.Advance(1);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return sink_.messages().size() == 1; }, qp_test::milliseconds(2000)));
}

TEST_F(MidiStreamTest, SmpteDivisionCountsFrames) {
  // The high byte 0xE7 is -25 as a signed byte, which marks frames per second; the low byte 0x28
  // is 40 ticks per frame.
  ASSERT_EQ(stream_->SetTimeDivision(0xE728), plat::kMidiOk);  // 25 fps x 40 ticks = 1 ms per tick
  std::vector<uint32_t> a = {40, 0, 0x643C90};
  plat::MidiHeader h;
  Queue(h, a);
  ASSERT_EQ(stream_->Restart(), plat::kMidiOk);
  clock_.Advance(39);
  Settle();
  EXPECT_TRUE(sink_.messages().empty());
  clock_.Advance(1);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return sink_.messages().size() == 1; }, qp_test::milliseconds(2000)));
}

TEST_F(MidiStreamTest, StopReturnsQueuedBuffersAndCloseReports) {
  std::vector<uint32_t> a = {1000, 0, 0x643C90}, b = a;
  plat::MidiHeader ha, hb;
  Queue(ha, a);
  Queue(hb, b);
  EXPECT_EQ(plat::MidiStream::Unprepare(&ha), plat::kMidiErrStillPlaying);
  EXPECT_EQ(stream_->Out(&ha), plat::kMidiErrStillPlaying);
  ASSERT_EQ(stream_->Restart(), plat::kMidiOk);
  // The clock has not moved since the restart, so the first event is still 1000 ticks off and both
  // buffers come back unplayed.
  ASSERT_EQ(stream_->Stop(), plat::kMidiOk);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return Count(plat::kMidiDone) == 2; }, qp_test::milliseconds(2000)));
  EXPECT_TRUE(sink_.messages().empty());
  EXPECT_GE(sink_.notes_off_.load(), 1);
  EXPECT_EQ(plat::MidiStream::Unprepare(&ha), plat::kMidiOk);
  // Unprepare took the header's preparation away, so it must be prepared again before it can be
  // queued.
  EXPECT_EQ(stream_->Out(&ha), plat::kMidiErrUnprepared);
  ASSERT_EQ(plat::MidiStream::Prepare(&ha), plat::kMidiOk);
  ASSERT_EQ(stream_->Out(&ha), plat::kMidiOk);
  ASSERT_EQ(stream_->Close(), plat::kMidiOk);
  // Read without waiting: Close must have made its last reports by the time it returns.
  auto r = Reports();
  ASSERT_EQ(r.size(), 5u);  // open, 2 done, done of the buffer queued at close, close
  EXPECT_EQ(r[3].header, &ha);
  EXPECT_EQ(r[4].message, plat::kMidiClose);
  EXPECT_EQ(stream_->Restart(), plat::kMidiErrInvalidHandle);
  // This header is still prepared, so the refusal comes from the closed stream.
  EXPECT_EQ(stream_->Out(&hb), plat::kMidiErrInvalidHandle);
  EXPECT_EQ(stream_->Close(), plat::kMidiErrInvalidHandle);
}

TEST_F(MidiStreamTest, BadArgumentsAreRefused) {
  EXPECT_EQ(stream_->SetTimeDivision(0), plat::kMidiErrInvalidParam);
  EXPECT_EQ(stream_->SetTimeDivision(0x10000), plat::kMidiErrInvalidParam);
  EXPECT_EQ(stream_->SetTempo(0), plat::kMidiErrInvalidParam);
  plat::MidiHeader empty;
  EXPECT_EQ(plat::MidiStream::Prepare(&empty), plat::kMidiErrInvalidParam);
  EXPECT_EQ(stream_->Out(nullptr), plat::kMidiErrInvalidParam);
  uint32_t words[3] = {0, 0, 0x643C90};
  plat::MidiHeader h;
  h.data = reinterpret_cast<uint8_t*>(words);
  h.buffer_length = 12;
  // More bytes recorded than the buffer holds: Prepare accepts the header, and Out is where it is
  // refused.
  h.bytes_recorded = 24;
  ASSERT_EQ(plat::MidiStream::Prepare(&h), plat::kMidiOk);
  EXPECT_EQ(stream_->Out(&h), plat::kMidiErrInvalidParam);
}

// A callback may queue the buffer it gets back, as a player refilling does.
TEST_F(MidiStreamTest, CallbackMayRequeue) {
  struct Loop {
    plat::MidiStream* s = nullptr;
    std::atomic<int> done{0};
  } loop;
  std::unique_ptr<plat::MidiStream> s;
  auto cb = [](plat::MidiStream* st, uint32_t msg, void* inst, uintptr_t p1, uintptr_t) {
    auto* l = static_cast<Loop*>(inst);
    // Out is called from inside the callback, on a header that is not prepared anew. Counts 1 and
    // 2 queue it again and count 3 does not, so the note plays three times.
    if (msg == plat::kMidiDone && ++l->done < 3) st->Out(reinterpret_cast<plat::MidiHeader*>(p1));
  };
  ASSERT_EQ(plat::MidiStream::Open(&s, cb, &loop, &sink_), plat::kMidiOk);
  // With 0 ticks to wait, every pass is due without moving the clock.
  std::vector<uint32_t> a = {0, 0, 0x643C90};
  plat::MidiHeader h;
  h.data = reinterpret_cast<uint8_t*>(a.data());
  h.buffer_length = h.bytes_recorded = 12;
  plat::MidiStream::Prepare(&h);
  ASSERT_EQ(s->Out(&h), plat::kMidiOk);
  ASSERT_EQ(s->Restart(), plat::kMidiOk);
  ASSERT_TRUE(qp_test::WaitUntil([&] { return loop.done.load() == 3; }, qp_test::milliseconds(2000)));
  // The fixture's own stream shares this sink but was never given a buffer, so all three messages
  // come from s.
  EXPECT_EQ(sink_.messages().size(), 3u);
  // Closed by hand because a and h are declared after s and would otherwise be destroyed before
  // it.
  s.reset();
}

}  // namespace
