#pragma once
// The game's buttons: a registered Button from the image's first frame, with
// the click event, the style and the hover and press sounds every button of
// the table has.
#include <cstdint>

class Button;
class EngineObject;
struct EngineEvent;

// Null when the button could not be registered under `owner`.
Button* MakeGameButton(EngineObject* owner, const char* image, const EngineEvent* click, uint32_t style,
                       uint32_t face_flags = 0);
