// textcodec: the outside character-set conversion library of the same maker.
// Character_transform converts one text between wide characters and a narrow
// code page (0 = the current ANSI code page, 936 here). Both texts stay valid
// until destroy() or the destructor.
#pragma once
#include <string>
#include "platform/outside/textcodec/textcodec_export.h"

class TEXTCODEC_API Character_transform {
 public:
  // Wide text to narrow text in `codePage`.
  Character_transform(const wchar_t* wide, unsigned codePage);
  // Narrow text in `codePage` to wide text.
  Character_transform(const char* narrow, unsigned codePage);
  ~Character_transform();
  Character_transform(const Character_transform&) = delete;
  Character_transform& operator=(const Character_transform&) = delete;

  // The terminated narrow text ("" after a failed conversion or destroy()).
  const char* get_ansi() const;
  // The terminated wide text ("" after a failed conversion or destroy()).
  const wchar_t* get_wide() const;
  // False for a null argument, and for a text that the code page cannot
  // carry (a character without a narrow form, or bytes that are not valid
  // text in the code page).
  bool is_no_error() const;
  // GetACP().
  static unsigned get_current_acp();
  // Releases both texts.
  void destroy();

 private:
  std::string m_ansi;
  std::wstring m_wide;
  bool m_ok = false;
};
