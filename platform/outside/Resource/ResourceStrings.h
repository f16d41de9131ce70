// Interface of the Resource library, the outside string table that names the
// elements of the model XML. The library is loaded at run time ("Resource.dll"
// beside featstore); its one export gives the text of a string id in the ANSI
// code page, as LoadStringA does for a string table.
#pragma once

#include "platform/outside/Resource/resource_export.h"

extern "C" {

// Copies the text of string `id` into buffer (at most bufferSize - 1 characters
// and a terminating zero) and returns the number of characters copied; 0 and an
// empty buffer when the table has no such string or the buffer is unusable.
RESOURCE_API int LoadResourceString(unsigned id, char* buffer, int bufferSize);

}

// Name of the export, for getProcAddress.
inline constexpr const char* kLoadResourceStringExport = "LoadResourceString";
using LoadResourceStringFn = int (*)(unsigned, char*, int);
