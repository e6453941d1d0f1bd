/*
 * Merges the tracks of a MIDI file into one time-ordered series of stream events and keeps two
 * buffers of them going round through a MIDI stream. ParseMidiFile checks the chunks, reads each
 * track's first delta and opens the stream with the buffers filled. FillBuffer picks the track
 * with the earliest next tick, ReadTrackEvent decodes its event and AddEventToBuffer writes it.
 * OnBufferDone refills a returned buffer, with state_ and returned_ deciding whether the song goes
 * on, ends or completes a stop. The owning thread has to call Poll for a song that ended by itself
 * to be closed.
 */
#include "engine/core/audio/midi_stream_player.h"

#include <cstring>
#include <new>

namespace {

// The first byte is cast because shifting a promoted int left by 24 could reach the sign bit.
// Example: 00 00 01 02 gives 258.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// One event is three 32-bit words in host order: delta, a zero, then the event word that
// OnPositionEvent reads back at offset 8. The caller makes sure that 12 bytes are free.
void WriteEvent(uint8_t* at, uint32_t delta, uint32_t word) {
  const uint32_t words[3] = {delta, 0, word};
  std::memcpy(at, words, sizeof words);
}

// Program change (0xCn) and channel pressure (0xDn) carry one data byte; the other channel
// messages carry two.
bool TwoByteMessage(uint8_t status) { return status >= 0xC0 && status <= 0xDF; }

constexpr uint32_t kStopWaitMs = 2000;

}  // namespace

MidiStreamPlayer::MidiStreamPlayer(plat::MidiSink* sink) : sink_(sink) {}

MidiStreamPlayer::~MidiStreamPlayer() {
  Stop(0);
  CloseStream();  // also when Stop failed: no callback may outlive the player
  // Only after the close, because queued headers point into these blocks.
  FreeBuffers();
  FreeEventData(pending_);
}

// `instance` is the player given to Open in OpenAndQueue. p1 is used as a buffer header only for
// the done and position messages.
void MidiStreamPlayer::StreamCallback(plat::MidiStream*, uint32_t message, void* instance, uintptr_t p1,
                                      uintptr_t) {
  auto* self = static_cast<MidiStreamPlayer*>(instance);
  auto* header = reinterpret_cast<plat::MidiHeader*>(p1);
  switch (message) {
    case plat::kMidiOpen: self->OnOpen(); break;
    case plat::kMidiClose: self->OnClose(); break;
    case plat::kMidiDone: self->OnBufferDone(header); break;
    case plat::kMidiPosition: self->OnPositionEvent(header, header->data + header->offset); break;
    default: break;
  }
}

// ------------------------------------------------------------------ parsing

bool MidiStreamPlayer::ParseMidiFile(std::vector<uint8_t> bytes, uint32_t count, MidiNotifyWindow* window) {
  // One file per player: loaded_ stays set even when the stream fails to open below, so a second
  // call is refused then too.
  if (loaded_) return false;
  if (count > bytes.size()) count = static_cast<uint32_t>(bytes.size());
  // 14 bytes are the whole header chunk: tag 4, length 4, data 6.
  if (count < 14) return false;
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, "MThd", 4) != 0 || BigEndian32(p + 4) != 6) return false;
  uint32_t track_count = BigEndian16(p + 10);
  uint32_t division = BigEndian16(p + 12);
  std::vector<MidiTrack> tracks;
  uint32_t pos = 14;
  for (uint32_t i = 0; i < track_count; ++i) {
    // pos never passes count, as each step forward is checked first, so this unsigned subtraction
    // cannot wrap.
    if (count - pos < 8 || std::memcmp(p + pos, "MTrk", 4) != 0) return false;
    uint32_t length = BigEndian32(p + pos + 4);
    pos += 8;
    if (length > count - pos) return false;  // the chunk runs past the end of the file
    MidiTrack t;
    t.length = length;
    t.start = t.pos = pos;
    tracks.push_back(t);
    pos += length;
  }
  // First delta times are read against the file now held by the player.
  bytes_ = std::move(bytes);
  count_ = count;
  loaded_ = true;
  tracks_ = std::move(tracks);
  for (MidiTrack& t : tracks_) {
    if (t.length == 0) {
      t.flags |= MidiTrack::kEnded;
    } else if (!ReadVarLength(t, &t.next_tick)) {
      // Undoes the load completely, so the player can still be given another file.
      bytes_.clear();
      loaded_ = false;
      count_ = 0;
      tracks_.clear();
      return false;
    }
  }
  division_ = division;
  window_ = window;
  // Percent, until a controller 7 event of the song is played and reports another value.
  for (auto& v : volumes_) v = 100;
  return OpenStream();
}

bool MidiStreamPlayer::ReadByte(MidiTrack& t, uint8_t* b) {
  // Bounded by the track's own chunk, so a damaged track cannot read on into the next one.
  if ((t.flags & MidiTrack::kEnded) || t.pos >= t.start + t.length) return false;
  *b = bytes_[t.pos++];
  return true;
}

// Seven bits per byte, highest first; a set top bit means another byte follows. Example: 81 48
// gives 1, then 1 << 7 | 0x48 = 200. On failure *value is untouched, but the bytes read stay
// consumed.
bool MidiStreamPlayer::ReadVarLength(MidiTrack& t, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {  // a variable-length number has at most 4 bytes
    uint8_t b;
    if (!ReadByte(t, &b)) return false;
    v = v << 7 | (b & 0x7F);
    if (b < 0x80) {
      *value = v;
      return true;
    }
  }
  return false;
}

// On success the event owns the copy and FreeEventData must release it; with zero length the block
// stays null.
bool MidiStreamPlayer::CopyEventData(MidiTrack& t, int index, MidiTrackEvent& e, uint32_t length,
                                     const char* truncated) {
  e.length = length;
  if (length == 0) return true;
  // Checked before anything is allocated, so a bogus length costs nothing.
  if (length > t.start + t.length - t.pos) {
    OnParseError(index, truncated);
    return false;
  }
  e.block = new (std::nothrow) uint8_t[length];
  if (!e.block) {
    OnParseError(index, "Out of memory during malloc call");
    return false;
  }
  ++data_blocks_;
  std::memcpy(e.block, bytes_.data() + t.pos, length);
  t.pos += length;
  return true;
}

void MidiStreamPlayer::FreeEventData(MidiTrackEvent& e) {
  if (e.block) {
    delete[] e.block;
    e.block = nullptr;
    --data_blocks_;
  }
}

// Decodes the event at the track's position and then the delta after it, so next_tick is the time
// of the event still to be read, which FillBuffer compares. False makes the track count as
// unreadable.
bool MidiStreamPlayer::ReadTrackEvent(int index, MidiTrackEvent& e) {
  e = MidiTrackEvent{};
  MidiTrack& t = tracks_[index];
  uint8_t b;
  if (!ReadByte(t, &b)) return false;
  // A first byte below 0x80 is already data: the message reuses the track's last channel status.
  if (b < 0x80) {
    if (t.running_status == 0) {
      OnParseError(index, "Reference to missing running status.");
      return false;
    }
    e.status = t.running_status;
    e.data[0] = b;
    if (TwoByteMessage(e.status)) {
      e.length = 2;
    } else {
      if (!ReadByte(t, &e.data[1])) return false;
      e.length = 3;
    }
  } else if (b == 0xF0 || b == 0xF7) {
    e.status = b;
    uint32_t length;
    if (!ReadVarLength(t, &length)) {
      OnParseError(index, "SysEx event truncated (length)");
      return false;
    }
    if (!CopyEventData(t, index, e, length, "SysEx event truncated")) return false;
  } else if (b == 0xFF) {
    e.status = b;
    if (!ReadByte(t, &e.data[0])) return false;
    uint32_t length;
    if (!ReadVarLength(t, &length)) {
      OnParseError(index, "Meta event truncated (length)");
      return false;
    }
    if (!CopyEventData(t, index, e, length, "Meta event truncated")) return false;
    // No delta follows End of Track, so the flag also skips the read below.
    if (e.data[0] == 0x2F) t.flags |= MidiTrack::kEnded;
  } else if (b > 0xF0) {
    return false;
  } else {
    t.running_status = b;
    e.status = b;
    if (!ReadByte(t, &e.data[0])) return false;
    if (TwoByteMessage(b)) {
      e.length = 2;
    } else {
      if (!ReadByte(t, &e.data[1])) return false;
      e.length = 3;
    }
  }
  // Ticks are absolute. First deltas of 0, 96 and 48 put the events at 0, 96 and 144.
  e.tick = t.next_tick;
  if (!(t.flags & MidiTrack::kEnded)) {
    uint32_t delta;
    if (!ReadVarLength(t, &delta)) {
      // The caller drops the event on failure, so its copied data has to go here. A track that
      // runs out without End of Track also fails at this point.
      FreeEventData(e);
      return false;
    }
    t.next_tick += delta;
  }
  return true;
}

// Puts each track back where ParseMidiFile left it, with the first delta already read. Returns 0
// when no file is loaded or a delta cannot be read.
int MidiStreamPlayer::RewindTracks() {
  if (!loaded_) return 0;
  for (MidiTrack& t : tracks_) {
    t.pos = t.start;
    t.running_status = 0;
    t.next_tick = 0;
    t.flags = 0;
    if (t.length == 0)
      t.flags |= MidiTrack::kEnded;
    else if (!ReadVarLength(t, &t.next_tick))
      return 0;
  }
  // The song starts again at tick 0; without this every delta after a rewind
  // would be counted from the old song's last tick and wrap.
  current_time_ = 0;
  return 1;
}

// ---------------------------------------------------------------- converter

int MidiStreamPlayer::AddEventToBuffer(MidiTrackEvent& e, MidiStreamBuffer& b) {
  uint8_t* at = b.header.data + b.start_offset + b.bytes_written;
  if (b.bytes_written == 0) b.first_tick = current_time_;
  // The first event after the span is exceeded is still taken and only sets times_up; the next one
  // reports the buffer full. A buffer therefore runs slightly over its limit.
  if (current_time_ - b.first_tick > span_limit_) {
    if (b.times_up) {
      b.times_up = false;
      return kConvertBufferFull;
    }
    b.times_up = true;
  }
  // 1024 bytes hold 85 events (1020 bytes); the last 4 stay unused.
  uint32_t free_bytes = b.max_length - b.bytes_written;
  // Repeats the last known tempo at delta 0. If there is no room the flag stays set, and the next
  // buffer starts with it.
  if (insert_tempo_) {
    if (free_bytes < kEventBytes) return kConvertBufferFull;
    insert_tempo_ = false;
    if (tempo_ != 0) {
      WriteEvent(at, 0, 0x01000000 | tempo_ * 100 / kTempoMultiplier);
      b.bytes_written += kEventBytes;
      at += kEventBytes;
      free_bytes -= kEventBytes;
    }
  }
  // Skipped events leave the current time alone, so the next written event's
  // delta still covers their time.
  if (e.status == 0xF0 || e.status == 0xF7) {
    FreeEventData(e);
    return kConvertOk;
  }
  if (e.status == 0xFF && e.data[0] != 0x51) {
    FreeEventData(e);
    return kConvertMetaSkipped;
  }
  if (free_bytes < kEventBytes) return kConvertBufferFull;  // the event stays pending, data and all
  // Unsigned, so e.tick must not lie before current_time_; taking the earliest track first keeps
  // that true. With the last written event at 96 and a skipped one at 120, a note at 144 gets
  // delta 48.
  uint32_t delta = e.tick - current_time_;
  if (e.status == 0xFF) {
    // Three bytes, highest first, in microseconds per quarter note: 07 A1 20 is 500000.
    uint32_t tempo = e.length >= 3 ? uint32_t(e.block[0]) << 16 | e.block[1] << 8 | e.block[2] : 0;
    FreeEventData(e);
    if (tempo == 0) return kConvertMetaSkipped;  // short or zero tempo: ignored
    WriteEvent(at, delta, 0x01000000 | tempo * 100 / kTempoMultiplier);
    tempo_ = tempo;
    // Ticks in about 60 ms; tempo is not zero here. Division 480 at tempo 500000 gives 57. The
    // 64-bit product keeps a large division from overflowing.
    span_limit_ = static_cast<uint32_t>(uint64_t(division_) * 60000 / tempo);
  } else {
    // Status in the low byte, data above it: 90 3C 64 becomes 0x00643C90.
    uint32_t word = e.status | uint32_t(e.data[0]) << 8;
    if (e.length == 3) word |= uint32_t(e.data[1]) << 16;
    // Channel volume asks for a callback, so OnPositionEvent learns of it when it is played, not
    // when it is converted.
    if ((e.status & 0xF0) == 0xB0 && e.data[0] == 7) word |= plat::kMidiEventCallback;
    WriteEvent(at, delta, word);
  }
  current_time_ = e.tick;
  b.bytes_written += kEventBytes;
  return kConvertOk;
}

// Adds `e`; true in *stop when FillBuffer must return 0 (buffer full).
int MidiStreamPlayer::AddAndHandle(MidiTrackEvent& e, MidiStreamBuffer& b, bool* stop) {
  *stop = false;
  int r = AddEventToBuffer(e, b);
  if (r == kConvertBufferFull) {
    // The event is already read off its track, so without this copy it would be missing from the
    // song.
    pending_ = e;
    e.block = nullptr;  // the pending copy owns it now
    converter_flags_ |= kEventPending;
    *stop = true;
  }
  return r;
}

// Returns kConvertOk for the last, partly filled buffer too; kConvertDone comes only on the
// following call, and only when not looping. An unreadable track gives kConvertCorrupt once, then
// kConvertStuck until a reset.
int MidiStreamPlayer::FillBuffer(bool reset, MidiStreamBuffer& b) {
  b.bytes_written = 0;
  if (reset) {
    converter_flags_ = 0;
    FreeEventData(pending_);
    pending_ = MidiTrackEvent{};
  }
  if (converter_flags_ & kSongAtEnd) {
    if (!loop_) return kConvertDone;
    RewindTracks();
    converter_flags_ = 0;
  }
  if (converter_flags_ & kTrackFailed) return kConvertStuck;
  bool stop = false;
  if (converter_flags_ & kEventPending) {
    converter_flags_ &= ~kEventPending;
    // pending_ is emptied before the add, because a full buffer puts the event straight back into
    // it.
    MidiTrackEvent e = pending_;
    pending_ = MidiTrackEvent{};
    AddAndHandle(e, b, &stop);
    if (stop) return kConvertOk;
  }
  for (;;) {
    int best = -1;
    for (size_t i = 0; i < tracks_.size(); ++i) {
      const MidiTrack& t = tracks_[i];
      if (t.flags & MidiTrack::kEnded) continue;
      // The strict comparison lets the lower-numbered track go first on equal ticks.
      if (best < 0 || t.next_tick < tracks_[best].next_tick) best = static_cast<int>(i);
    }
    if (best < 0) {
      converter_flags_ |= kSongAtEnd;
      return kConvertOk;
    }
    MidiTrackEvent e;
    if (!ReadTrackEvent(best, e)) {
      converter_flags_ |= kTrackFailed;
      return kConvertCorrupt;
    }
    // Ends this track only; the others go on until none is left.
    if (e.status == 0xFF && e.data[0] == 0x2F) {
      FreeEventData(e);
      continue;
    }
    AddAndHandle(e, b, &stop);
    if (stop) return kConvertOk;
  }
}

// ------------------------------------------------------------------ stream

void MidiStreamPlayer::ResetBuffer(MidiStreamBuffer& b) {
  // The header and block are left alone, so a returned buffer can go out again without being
  // prepared anew.
  b.start_offset = 0;
  b.max_length = kBufferBytes;
  b.bytes_written = 0;
  b.first_tick = 0;
  b.times_up = false;
}

bool MidiStreamPlayer::OpenStream() {
  if (OpenAndQueue()) return true;
  // A file that cannot be converted or played leaves the player without a
  // stream (and a later stop without buffers to wait for).
  CloseStream();
  FreeBuffers();
  return false;
}

bool MidiStreamPlayer::OpenAndQueue() {
  if (!stream_) {
    uint32_t r = plat::MidiStream::Open(&stream_, &MidiStreamPlayer::StreamCallback, this, sink_);
    if (r != plat::kMidiOk) {
      OnError(r);
      return false;
    }
  }
  if (uint32_t r = stream_->SetTimeDivision(division_); r != plat::kMidiOk) {
    OnError(r);
    return false;
  }
  // Buffers that never go out count as returned, so a stop does not wait
  // for them.
  int queued = 0;
  for (int i = 0; i < 2; ++i) {
    MidiStreamBuffer& b = buffers_[i];
    if (!b.block) {
      b.block.reset(new (std::nothrow) uint8_t[kBufferBytes]);
      if (!b.block) return false;
    }
    ResetBuffer(b);
    b.header.data = b.block.get();
    b.header.buffer_length = kBufferBytes;
    // Only the first buffer resets the converter; the second carries on where the first stopped.
    int r = FillBuffer(i == 0, b);
    if (r != kConvertOk && r != kConvertDone) return false;
    b.header.bytes_recorded = b.bytes_written;
    if (!(b.header.flags & plat::kMidiHeaderPrepared)) {
      if (uint32_t pr = plat::MidiStream::Prepare(&b.header); pr != plat::kMidiOk) {
        OnError(pr);
        return false;
      }
    }
    if (uint32_t o = stream_->Out(&b.header); o != plat::kMidiOk) {
      OnError(o);
      break;
    }
    ++queued;
    if (r == kConvertDone) break;
  }
  // returned_ counts buffers not held by the stream, so 2 means none is out. If the second Out
  // fails, it starts at 1.
  returned_ = 2 - queued;
  buffers_prepared_ = true;
  current_buffer_ = 0;
  return true;
}

void MidiStreamPlayer::CloseStream() {
  if (!stream_) return;
  if (uint32_t r = stream_->Close(); r != plat::kMidiOk) OnError(r);
  stream_.reset();
}

void MidiStreamPlayer::FreeBuffers() {
  for (MidiStreamBuffer& b : buffers_) {
    // Before the header is cleared, since the prepared flag lives in it.
    if (b.header.flags & plat::kMidiHeaderPrepared) plat::MidiStream::Unprepare(&b.header);
    b.header = plat::MidiHeader{};
    b.block.reset();
  }
  buffers_prepared_ = false;
}

void MidiStreamPlayer::FinishSong() {
  // Left for the owning thread: the stream's own thread may not close it.
  state_ = kStateQuiet;
  end_pending_ = true;
  buffer_returned_.Set();
}

// Runs on the stream's thread. A return in the quiet state is ignored, as the song has already
// ended or been stopped.
void MidiStreamPlayer::OnBufferDone(plat::MidiHeader*) {
  int state = state_.load();
  if (state == kStateQuiet) return;
  int returned = ++returned_;
  if (state == kStateEnding) {
    if (returned >= 2) FinishSong();
    return;
  }
  if (state == kStateStopping) {
    if (returned >= 2) {
      state_ = kStateQuiet;
      buffer_returned_.Set();
    }
    return;
  }
  if (!playing_.load()) return;
  // Buffers are refilled in the order they were queued, so current_buffer_ tells which one came
  // back and the header is not needed.
  MidiStreamBuffer& b = buffers_[current_buffer_];
  ResetBuffer(b);
  int r = FillBuffer(false, b);
  if (r == kConvertOk) {
    b.header.bytes_recorded = b.bytes_written;
    if (stream_->Out(&b.header) == plat::kMidiOk) {
      current_buffer_ = (current_buffer_ + 1) % 2;
      --returned_;
    }
    return;
  }
  // Done, or a track that cannot be read: what is queued plays out and the
  // song ends, rather than playing on for ever with no buffer out.
  state_ = kStateEnding;
  // With the other buffer still out the count is 1, and its return finishes the song through the
  // ending branch above.
  if (returned >= 2) FinishSong();
}

void MidiStreamPlayer::OnPositionEvent(plat::MidiHeader*, const uint8_t* event) {
  uint32_t word;
  std::memcpy(&word, event + 8, 4);
  // Lets through only short messages that are controller 7; the mask drops the top two bits of the
  // type byte.
  if (((word >> 24) & 0x3F) != 0 || (word & 0xF0) != 0xB0 || ((word >> 8) & 0xFF) != 7) return;
  uint32_t channel = word & 0x0F;
  // Scales 0..127 to percent, rounding down: 127 gives 100, 64 gives 50.
  uint32_t volume = ((word >> 16) & 0xFF) * 100 / 127;
  volumes_[channel] = volume;
  if (window_ && window_->IsWindow())
    window_->Post(kMidiVolumeNotice, reinterpret_cast<uintptr_t>(this), channel | volume << 16);
}

// -------------------------------------------------------------- play, stop

int MidiStreamPlayer::Play(int loop) {
  // A paused song goes on from where it was; `loop` is not taken over in that case.
  if (paused_) {
    Resume();
    return 1;
  }
  if (playing_ || end_pending_) Stop(1);
  state_ = kStateRunning;
  // The queued buffers are already converted, so the tempo goes into the next refill. loop_ still
  // holds the previous call's value here.
  if (loop_ == 0) insert_tempo_ = true;
  if (!stream_) {
    OnError(plat::kMidiErrInvalidHandle);
    return 0;
  }
  // Set before the stream runs: the first returned buffer is refilled only
  // when the stream's thread already sees the player playing.
  int old_loop = loop_;
  loop_ = loop;
  playing_ = true;
  if (uint32_t r = stream_->Restart(); r != plat::kMidiOk) {
    playing_ = false;
    loop_ = old_loop;
    OnError(r);
    return 0;
  }
  return 1;
}

int MidiStreamPlayer::Pause() {
  // playing_ stays true during a pause, so IsPlaying still reports the song. paused_ is set even
  // when the stream reports an error.
  if (!paused_ && playing_ && loaded_ && stream_) {
    if (uint32_t r = stream_->Pause(); r != plat::kMidiOk) OnError(r);
    paused_ = true;
  }
  return 0;
}

int MidiStreamPlayer::Resume() {
  if (paused_ && playing_ && loaded_ && stream_) {
    if (uint32_t r = stream_->Restart(); r != plat::kMidiOk) OnError(r);
    paused_ = false;
  }
  return 0;
}

int MidiStreamPlayer::Stop(int reopen) {
  if (playing_ || state_.load() != kStateQuiet) {
    paused_ = false;
    playing_ = false;
    // Cleared before the state is read, so an old signal cannot end the wait early; a song that
    // finished before this has already set the quiet state.
    buffer_returned_.Reset();
    int s = state_.load();
    // The stream's thread may change the state meanwhile, so the exchange retries. Quiet and
    // ending are kept: an ending song reaches quiet by itself through FinishSong.
    while (s != kStateQuiet && s != kStateEnding && !state_.compare_exchange_weak(s, kStateStopping)) {
    }
    if (!stream_) {
      OnError(plat::kMidiErrInvalidHandle);
      return 0;
    }
    if (uint32_t r = stream_->Stop(); r != plat::kMidiOk) {
      OnError(r);
      return 0;
    }
    if (uint32_t r = stream_->Reset(); r != plat::kMidiOk) {
      OnError(r);
      return 0;
    }
    // With no buffer out nothing will signal.
    if (returned_.load() >= 2) state_ = kStateQuiet;
    // OnBufferDone or FinishSong signals the last return. The time limit keeps a buffer that never
    // comes back from hanging the owning thread.
    if (state_.load() != kStateQuiet && buffer_returned_.Wait(kStopWaitMs) == plat::WaitResult::kTimeout)
      state_ = kStateQuiet;
  }
  if (state_.load() == kStateQuiet) {
    end_pending_ = false;  // this stop is the one the song's end asked for
    // The stream goes first: after a timed-out wait it may still hold headers that point into the
    // blocks.
    CloseStream();
    FreeBuffers();
    state_ = kStateRunning;
    if (reopen) {
      if (!OpenStream()) return 0;
      if (!loop_) {
        RewindTracks();
        converter_flags_ = 0;
      }
    }
  }
  return 1;
}

void MidiStreamPlayer::Poll() {
  // Reopens, so the song can be played again. Until this runs, IsPlaying stays true for a song
  // that has ended.
  if (end_pending_.load()) Stop(1);
}
