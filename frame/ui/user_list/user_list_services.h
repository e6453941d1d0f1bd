#pragma once
// What the user list and the advert bar ask of the application: the table's
// players, lookers-on and score history, their colours, the two requests of
// the player menu and the advert page's settings.
// One object serves the process: the application's unless another is
// installed, as tests do.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

class CTableStateModel;

class UserListServices {
 public:
  virtual ~UserListServices() = default;

  // Null without an application: the list shows only filler rows.
  virtual const CTableStateModel* GetTable();
  virtual int GetChairCount();
  // [CommColors] PlayerViewHeader and PlayerViewText of the skin.
  virtual uint32_t GetHeaderColour();
  virtual uint32_t GetTextColour();
  // Requests 201200 and 229560; 1 when they went out.
  [[nodiscard]] virtual int CallPlayer(int user_id);
  virtual int SetWatchCardsAllowed(int user_id, int allow);
  // The own call, shown as if the server had delivered it.
  virtual void ShowOwnCall(const void* record, size_t size);
  virtual void ShowSystemMessage(const char* markup);
  // [CommColors] AdvHeader, AdvText, AdvBk and AdvGrid.
  virtual void GetAdvertColours(uint32_t* header, uint32_t* text, uint32_t* back, uint32_t* grid);
  // [GAMESET] AdvertACSencond and AdvertACMaxCount of the game's ini.
  virtual void GetAdvertAutoReturn(int* seconds, int* count);
  virtual std::string GetAdvertUrl();
};

UserListServices& GetUserListServices();
// Not owned; nullptr goes back to the application's.
void SetUserListServices(UserListServices* services);
