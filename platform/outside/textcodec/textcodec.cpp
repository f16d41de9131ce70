/*
 * Implements Character_transform over the platform::base conversion helpers: each constructor
 * stores its input, fills the other side, and sets m_ok.
 */
#include "platform/outside/textcodec/textcodec.h"

#include "platform/base/text.h"

namespace pb = platform::base;

Character_transform::Character_transform(const wchar_t* wide, unsigned codePage) {
  // A null input leaves both strings empty and m_ok at its default false.
  if (!wide) return;
  m_wide = wide;
  bool usedDefault = false;
  m_ansi = pb::fromWide(m_wide, codePage, &usedDefault);
  // m_ok follows the flag that fromWide sets, and m_ansi keeps fromWide's result either way.
  m_ok = !usedDefault;
}

Character_transform::Character_transform(const char* narrow, unsigned codePage) {
  if (!narrow) return;
  m_ansi = narrow;
  m_wide = pb::toWide(m_ansi, codePage);
  // An undecodable byte turns into '?' on the wide side; the way back then
  // differs from the original bytes.
  m_ok = pb::fromWide(m_wide, codePage) == m_ansi;
}

Character_transform::~Character_transform() = default;

const char* Character_transform::get_ansi() const { return m_ansi.c_str(); }

const wchar_t* Character_transform::get_wide() const { return m_wide.c_str(); }

bool Character_transform::is_no_error() const { return m_ok; }

unsigned Character_transform::get_current_acp() { return pb::ansiCodePage(); }

void Character_transform::destroy() {
  // Swapping with empty temporaries releases the buffers, which clear() need not do.
  std::string().swap(m_ansi);
  std::wstring().swap(m_wide);
}
