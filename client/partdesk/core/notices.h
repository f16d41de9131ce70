// The notices that partdesk shows through the outside message-box library
// (its `ShowNotebox`: a type, a text, the value -1 and no parent window).
// The program installs the library's function; without one, a notice goes
// to the debugger trace. Callable from any thread.
#pragma once
#include <functional>
#include <string>

// Message types of the notebox.
constexpr int kNoticeInfo = 0;       // notice
constexpr int kNoticeFatal = 1;      // fatal start-up notice
constexpr int kNoticeQuestion = 2;   // yes/no question, answered 2 for "no"

// Texts of the program's string table used by the client core.
constexpr int IDS_OPEN_REFUSED = 144;
constexpr int IDS_LIST_REQUEST_FAILED = 145;
constexpr int IDS_LIST_PARSE_FAILED = 146;
constexpr int IDS_SERVER_EMPTY = 148;
constexpr int IDS_SERVER_UNREACHABLE = 150;
constexpr int IDS_CONFIRM_EXIT = 153;
constexpr int IDS_OUT_OF_MEMORY = 154;
constexpr int IDS_VIEWER_DOWNLOAD_FAILED = 156;
constexpr int IDS_LOADING = 157;

std::wstring LoadClientString(int id);  // empty for an unknown id

// ShowNotebox(type, text, -1, no parent) -> the answer.
using NoteboxFunction = std::function<int(int type, const std::wstring& text)>;
void SetNotebox(NoteboxFunction show);
int ShowClientNotice(int type, int stringId);
