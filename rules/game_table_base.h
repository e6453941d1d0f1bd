#pragma once
// The root of the three rules layers: a table of chairs with a state word,
// turn timing and the records it hands out. The card layer and the game
// specialise it by overriding its virtual operations.
#include <cstdint>

class CGameTableBase {
 public:
  // The seventh word is accepted and not stored.
  CGameTableBase(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3, int32_t chairCount,
                 int32_t options, int32_t tableWord6, int32_t unused7);
  virtual ~CGameTableBase();

  CGameTableBase(const CGameTableBase&) = delete;
  CGameTableBase& operator=(const CGameTableBase&) = delete;

  virtual int Reset(int full);

  // Hook: the game allocates its state record here.
  virtual void CreateStateRecord() {}

  // Record sizes; each layer reports the size of its own records.
  virtual int GetTableInfoSize() { return 88; }
  virtual int GetStateSize() { return 0; }
  virtual int GetStartInfoSize() { return 0; }
  virtual int GetPlayInfoSize() { return 432; }

  int32_t GetTableNumber() const { return m_tableNumber; }
  int32_t GetChairCount() const { return m_chairCount; }
  int32_t GetOptions() const { return m_options; }

 protected:
  int32_t m_tableNumber;
  int32_t m_tableWord2;
  int32_t m_tableWord3;  // the level unit
  int32_t m_chairCount;
  int32_t m_options;
  int32_t m_tableWord6;
};
