#pragma once
// The game's buttons: a registered Button from the image's first frame, with
// the click event, the style and the hover and press sounds every button of
// the table has; and a registered CheckBox of an image in a first state.
#include <cstdint>

class Button;
class CheckBox;
class EngineObject;
struct EngineEvent;
struct ImageDesc;

// Null when the button could not be registered under `owner`.
Button* MakeGameButton(EngineObject* owner, const char* image, const EngineEvent* click, uint32_t style,
                       uint32_t face_flags = 0);
// Null when the box could not be registered under `owner`.
CheckBox* MakeGameCheckBox(EngineObject* owner, const ImageDesc* image, int checked);
