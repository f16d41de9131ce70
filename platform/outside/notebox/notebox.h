// notebox: the outside notice library of the same maker. ShowNotebox shows a
// text in a small modal box, from any thread (the box runs on the GUI thread),
// and returns the answer:
//   type 0  a notice with OK                 -> 1
//   type 1  a fatal notice with OK           -> 1
//   type 2  a question with yes and no       -> 1 yes, 2 no
// The third argument is -1 in every call of the system; the box ignores it.
// `parent` is the owner window's widget, or null for none.
#pragma once
#include "platform/base/kvx_export.h"

#define NOTEBOX_API KVX_EXPORT

class QWidget;

extern "C" NOTEBOX_API int ShowNotebox(int type, const wchar_t* text, int unused, QWidget* parent);
