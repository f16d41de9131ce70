// The art of partdesk's dialogs (our own pictures at the sizes of the
// originals), registered under the program's resource module: bitmaps of
// the backgrounds, the close button and the push buttons, and the waiting
// animation "GIF" 147 (48 x 48, 12 frames, delay 15 each).
#pragma once
#include <string>

inline constexpr const char* kDialogModule = "partdesk";
inline constexpr int IDB_ABOUT_BACK = 151;    // 414 x 300
inline constexpr int IDB_ABOUT_LOGO = 135;    // 37 x 21
inline constexpr int IDB_DIALOG_BACK = 141;   // 350 x 208
inline constexpr int IDB_CLOSE = 138;         // 37 x 18
inline constexpr int IDB_CLOSE_HOT = 137;
inline constexpr int IDB_BUTTON = 143;        // 60 x 21
inline constexpr int IDB_BUTTON_HOT = 142;
inline constexpr int IDR_WAITING_GIF = 147;

// Registers them (once; any thread).
void RegisterDialogResources();
// The waiting animation's bytes.
std::string MakeWaitingGif();
