#pragma once
// While the ads SDK's video covers the screen it takes the finger and the back key: a press
// goes to its close control, and the scene sees no input. Interactive faces call this after
// feeding the frame's input and before the frame.
void GiveInputToAds();
