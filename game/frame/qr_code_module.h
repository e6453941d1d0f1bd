#pragma once
// The QR-code board "module_erweima": an invisible control of the table view
// that, when the server offers a code (notification 211920), owns a phone
// button at the table's top right and a hidden panel with the code, a close
// button and a button that opens the server's address in the browser.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Button;
class Canvas;
class Picture;

inline constexpr uint32_t CMD_QR_BUTTON = 80000106;
inline constexpr uint32_t CMD_QR_CLOSE = 80000107;
inline constexpr uint32_t CMD_QR_OPEN_SITE = 80000108;

// The body of notification 211920 as the board reads it.
struct QRCodeNotice {
  static constexpr size_t kTextSize = 256;
  static constexpr size_t kAddressOffset = 264;
  int32_t show = 0;
  std::string text;
  int32_t address_flag = 0;
  std::string address;
};
// The notice's fields, each bounded by its field and the body; false when the
// body is shorter than its fixed part.
[[nodiscard]] bool ReadQRCodeNotice(const void* body, size_t size, QRCodeNotice* out);

class CQRCodeModule : public Control {
 public:
  static constexpr const char* kName = "module_erweima";
  static constexpr int kPanelWidth = 190;
  static constexpr int kPanelHeight = 284;
  static constexpr uint32_t kColourKey = 0xFF00FF;
  static constexpr double kButtonZ = 60000;
  static constexpr double kPanelZ = 60200;
  static constexpr int kCodeSide = 112;
  static constexpr size_t kAddressSize = 256;

  CQRCodeModule();
  ~CQRCodeModule() override;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  virtual void Layout();

  // False when the body is too short to be a notice.
  bool ShowQRCode(const void* body, size_t size);
  void TogglePanel();
  Button* MakeButton(const char* image, uint32_t command, double z);

  Button* GetPhoneButton() const { return phone_button_; }
  Canvas* GetPanel() const { return panel_; }
  Picture* GetCodePicture() const { return code_; }
  Button* GetCloseButton() const { return close_button_; }
  Button* GetSiteButton() const { return site_button_; }
  const std::string& GetAddress() const { return address_; }

 private:
  void FreePanel();
  void OpenSite();

  Button* phone_button_ = nullptr;
  Canvas* panel_ = nullptr;
  Picture* code_ = nullptr;
  Button* close_button_ = nullptr;
  Button* site_button_ = nullptr;
  std::string address_;  // at most kAddressSize - 1 bytes, checked as a web address
};
