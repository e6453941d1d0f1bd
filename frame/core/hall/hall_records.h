#pragma once
// What passes between the game hall and this program: the records of copied
// data, the message numbers and the AES stage some records go through. The hall
// link is not the game channel, so none of this is in net/protocol/.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The hall's top-level window class.
inline constexpr char kHallWindowClass[] = "VereZaroReriv";

// Messages posted to the hall window.
constexpr uint32_t kHallMsgTableWindow = 0x9105;   // wParam main window, lParam own table
constexpr uint32_t kHallMsgMatchWindow = 0x9118;   // wParam main window, lParam own user id
constexpr uint32_t kHallMsgNotice = 0x9107;        // wParam main window, lParam the notice's first word
constexpr uint32_t kHallMsgPlayerDetail = 0x9108;  // wParam main window, lParam user id
constexpr uint32_t kHallMsgSignRequest = 0x910C;   // wParam wait-tip window, lParam request cookie
constexpr uint32_t kHallMsgChangeClothing = 0x86EF;
constexpr uint32_t kHallMsgBecomeMember = 0x86F0;

// dwData of the copied records.
constexpr uint32_t kHallDataRoom = 1;
constexpr uint32_t kHallDataStatus = 2;
constexpr uint32_t kHallDataLookerOn = 4;
constexpr uint32_t kHallDataStatusLost = 5;
constexpr uint32_t kHallDataLeave = 6;
constexpr uint32_t kHallDataPlayerDetail = 7;
constexpr uint32_t kHallDataUrl = 11;
constexpr uint32_t kHallDataIgnored = 13;
constexpr uint32_t kHallDataSignAnswer = 14;
constexpr uint32_t kHallDataRoomSwitch = 15;

constexpr uint32_t kHallSendTimeoutMs = 5000;
constexpr uint32_t kHallSignWaitMs = 6000;

// Status report, sent in the clear.
struct HallStatusRecord {
  int32_t status;  // also the message's wParam
  int32_t user_id;
  int32_t table_no;
  int32_t chair;
  int32_t version_word1;
  int32_t look_on;
  int32_t lost_during_game;
  int32_t game_id;
  int32_t version_word2;
  int32_t room_id;
  uint8_t zero[148];
};

// A URL or text for the hall to open.
struct HallUrlRecord {
  uint32_t main_window;
  int32_t user_id;
  int32_t game_id;
  int32_t hall_room_id;
  int32_t number;
  char text[256];
  uint8_t zero[268];
};

// A request to move to a neighbouring room.
struct HallRoomSwitchRecord {
  int32_t head_value;
  int32_t user_id;
  int32_t game_id;
  int32_t hall_room_id;
  int32_t table_no;
  int32_t chair;
  int32_t target_room_id;  // -1: no neighbouring room
  uint8_t zero[132];
};

// The hall's answer to a sign request; the cookie is the request's, echoed.
struct HallSignAnswer {
  int32_t user_id;
  uint32_t word1;
  char sign[256];
  uint32_t word66;
  uint32_t cookie;
  uint8_t zero[16];
};

// A player leaves the table.
struct HallLeaveRecord {
  uint32_t hall_window;
  int32_t user_id;
  int32_t table_no;
  int32_t chair;
};

static_assert(std::is_trivially_copyable_v<HallStatusRecord> && sizeof(HallStatusRecord) == 188 &&
              offsetof(HallStatusRecord, version_word2) == 32 && offsetof(HallStatusRecord, room_id) == 36);
static_assert(sizeof(HallUrlRecord) == 544 && offsetof(HallUrlRecord, number) == 16 &&
              offsetof(HallUrlRecord, text) == 20 && offsetof(HallUrlRecord, zero) == 276);
static_assert(sizeof(HallRoomSwitchRecord) == 160 && offsetof(HallRoomSwitchRecord, target_room_id) == 24);
static_assert(sizeof(HallSignAnswer) == 288 && offsetof(HallSignAnswer, sign) == 8 &&
              offsetof(HallSignAnswer, cookie) == 268);
static_assert(sizeof(HallLeaveRecord) == 16 && offsetof(HallLeaveRecord, chair) == 12);

// The AES stage of the hall's records: AES-128 (ECB) with the first 16 bytes
// of the shared key block. Whole 16-byte blocks are transformed; a tail
// shorter than a block passes unchanged, so the output has exactly the input's
// length and nothing is written past it. `in` and `out` may be the same.
class CHallCodec {
 public:
  static constexpr size_t kKeyBlockSize = 128;
  explicit CHallCodec(const std::array<uint8_t, kKeyBlockSize>& key_block);
  ~CHallCodec();
  CHallCodec(const CHallCodec&) = delete;
  CHallCodec& operator=(const CHallCodec&) = delete;

  void Encode(size_t length, const void* in, void* out) const;
  void Decode(size_t length, const void* in, void* out) const;

  template <class T>
  std::string EncodeRecord(const T& record) const {
    static_assert(std::is_trivially_copyable_v<T>);
    std::string bytes(sizeof(T), '\0');
    Encode(sizeof(T), &record, bytes.data());
    return bytes;
  }

 private:
  std::array<uint8_t, 16> key_{};
};
