// Conversions between wide text and narrow text in the ANSI code page (936,
// GBK). The buffers are new[] and the caller frees them with delete[].
// Nothing here touches the process locale.
#pragma once
#include <string>

namespace clientcfg {

// The whole text, terminator included; characters without a GBK form become
// the code page's default character '?'. Null in, null out.
char* WideToAnsi(const wchar_t* text);
// The whole narrow text, terminator included; null in, null out.
wchar_t* AnsiToWide(const char* text);
// A buffer of 2 x length + 1 bytes holding the text in GBK. A text with a
// character that GBK cannot represent gives the empty text.
char* CStringToAnsi(std::wstring text);

// The GBK form of a path for the narrow readers and writers. False when a
// character of the path has no GBK form: the caller must not go on with an
// empty or altered path.
bool AnsiPathOf(const std::wstring& path, std::string& ansiPath);

}  // namespace clientcfg
