#pragma once
// What the safe box, its dialogs and the input bar ask of the rest of the
// program: the own user and his silver, the files the amounts are kept in,
// the pay page and the four safe-box requests. One object serves the process:
// the application's unless another is installed, as tests do.
//
// UI thread only.
#include <cstdint>
#include <string>

class SafeBoxServices {
 public:
  virtual ~SafeBoxServices() = default;

  virtual int GetMyUserId() { return 0; }
  // The silver of the own chair's player; 0 when not seated.
  virtual int32_t GetMySilver() { return 0; }
  virtual std::string GetUserDataPath() { return {}; }
  virtual std::string GetGameIniPath() { return {}; }
  virtual std::string GetPayUrl() { return {}; }

  // The connection's requests: 1 done; otherwise `error` says why (empty
  // when nothing was sent). `record` holds 32 bytes for the opening, 24 for
  // the question.
  virtual int SafeBoxOpen(std::string* error, void* /*record*/) { return NoConnection(error); }
  virtual int SafeBoxDeposit(std::string* error, int32_t* /*amount*/, uint32_t* reply) {
    if (reply) *reply = 0;
    return NoConnection(error);
  }
  virtual int SafeBoxQueryPassword(std::string* error, void* /*record*/, uint32_t* reply) {
    if (reply) *reply = 0;
    return NoConnection(error);
  }
  virtual int SafeBoxTakeOut(std::string* error, int32_t /*amount*/, int32_t /*check_value*/) {
    return NoConnection(error);
  }

 private:
  static int NoConnection(std::string* error) {
    if (error) error->clear();
    return 0;
  }
};

class AppSafeBoxServices : public SafeBoxServices {
 public:
  int GetMyUserId() override;
  int32_t GetMySilver() override;
  std::string GetUserDataPath() override;
  std::string GetGameIniPath() override;
  std::string GetPayUrl() override;
  int SafeBoxOpen(std::string* error, void* record) override;
  int SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply) override;
  int SafeBoxQueryPassword(std::string* error, void* record, uint32_t* reply) override;
  int SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check_value) override;
};

// The process's safe-box services: the installed ones, or the application's.
SafeBoxServices& GetSafeBoxServices();
// Not owned; nullptr goes back to the application's.
void SetSafeBoxServices(SafeBoxServices* services);
