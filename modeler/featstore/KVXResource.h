// Element names of the model XML and the names of the special-model INI files:
// numbered strings 1401 to 1636 of the Resource library beside featstore.
#pragma once

#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXResource {
 public:
  // Loads "Resource.dll" from featstore's own folder; true when it loaded.
  static bool LoadResource();
  static void* GetHInstance();
  // Frees the library when loaded and clears the handle.
  static void ReleaseResource();

  static void* _hModule;
};

// The text of one string id (at most 259 characters). Loads the library at the
// first string; when it cannot be loaded the same table compiled into featstore
// answers instead. A string that does not exist gives the empty text.
class FEATSTORE_API KVXResourceString {
 public:
  explicit KVXResourceString(unsigned id);
  operator const char*() const { return m_szText; }
  const char* c_str() const { return m_szText; }

 private:
  char m_szText[260];
};
