#pragma once
// What the user list asks of the application: the table's players and
// lookers-on, the list's colours, and the two requests of the player menu.
// One object serves the process: the application's unless another is
// installed, as tests do.
//
// UI thread only.
#include <cstddef>
#include <cstdint>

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
  virtual int CallPlayer(int user_id);
  virtual int SetWatchCardsAllowed(int user_id, int allow);
  // The own call, shown as if the server had delivered it.
  virtual void ShowOwnCall(const void* record, size_t size);
  virtual void ShowSystemMessage(const char* markup);
};

UserListServices& GetUserListServices();
// Not owned; nullptr goes back to the application's.
void SetUserListServices(UserListServices* services);
