// Conversions between wide text and narrow text in the ANSI code page (936,
// GBK). The buffers are new[] and the caller frees them with delete[].
// Nothing here touches the process locale.
#pragma once
#include <string>
#include "cad/clientcfg/clientcfg_export.h"

namespace clientcfg {

// The whole text, terminator included; characters without a GBK form become
// the code page's default character '?'. Null in, null out.
CLIENTCFG_API char* WideToAnsi(const wchar_t* text);
// The whole narrow text, terminator included; null in, null out.
CLIENTCFG_API wchar_t* AnsiToWide(const char* text);
// A buffer of 2 x length + 1 bytes holding the text in GBK. A text with a
// character that GBK cannot represent gives the empty text.
CLIENTCFG_API char* CStringToAnsi(std::wstring text);

// The GBK form of a path for the narrow readers and writers. False when a
// character of the path has no GBK form: the caller must not go on with an
// empty or altered path.
CLIENTCFG_API bool AnsiPathOf(const std::wstring& path, std::string& ansiPath);

}  // namespace clientcfg
