#include "modeler/featstore/KVXResource.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "modeler/featstore/KVXResourceTable.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/trace.h"
#include "platform/outside/Resource/ResourceStrings.h"

void* KVXResource::_hModule = nullptr;

namespace {

struct BuiltInEntry {
  unsigned id;
  const char* text;
};

constexpr BuiltInEntry kBuiltIn[] = {
#define KVX_RESOURCE_STRING(id, text) {id, text},
#include "platform/outside/Resource/ResourceStrings.inc"
#undef KVX_RESOURCE_STRING
};

bool g_fallbackNoted = false;

// Bumped whenever the library is freed: a handle of a later load may have the
// same value.
std::atomic<unsigned> g_libraryGeneration{0};

// The library's string export, looked up once per module rather than for
// every element name read or written. The cache is shared under a lock, not
// kept per thread: swdrive loads a copy of this library from each modelling
// package it installs, and dynamic thread-local storage in many such copies
// makes the leak checker's scan of it fail.
LoadResourceStringFn stringExportOf(void* module) {
  static std::mutex lock;
  static void* cachedModule = nullptr;
  static unsigned cachedGeneration = 0;
  static LoadResourceStringFn cached = nullptr;
  const unsigned generation = g_libraryGeneration.load(std::memory_order_acquire);
  std::lock_guard<std::mutex> guard(lock);
  if (module != cachedModule || generation != cachedGeneration) {
    cached = reinterpret_cast<LoadResourceStringFn>(platform::base::getProcAddress(module, kLoadResourceStringExport));
    cachedModule = module;
    cachedGeneration = generation;
  }
  return cached;
}

}  // namespace

namespace featstore {

const char* builtInResourceString(unsigned id) {
  for (const BuiltInEntry& e : kBuiltIn)
    if (e.id == id) return e.text;
  return nullptr;
}

int loadResourceString(void* module, unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (module != nullptr) {
    if (LoadResourceStringFn fn = stringExportOf(module)) return fn(id, buffer, size);
  }
  const char* text = builtInResourceString(id);
  if (text == nullptr) return 0;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace featstore

bool KVXResource::LoadResource() {
  if (_hModule != nullptr) return true;  // one handle, freed once by ReleaseResource
  // featstore's own file, up to and including the last '\', + "Resource.dll".
  std::wstring path =
      platform::base::modulePathOf(reinterpret_cast<const void*>(&KVXResource::LoadResource));
  path = platform::base::folderPrefixOf(path) + L"Resource.dll";
  _hModule = platform::base::loadLibrary(path);
  return _hModule != nullptr;
}

void* KVXResource::GetHInstance() { return _hModule; }

void KVXResource::ReleaseResource() {
  if (_hModule != nullptr) {
    g_libraryGeneration.fetch_add(1, std::memory_order_release);
    platform::base::freeLibrary(_hModule);
    _hModule = nullptr;
  }
}

KVXResourceString::KVXResourceString(unsigned id) {
  m_szText[0] = '\0';
  if (KVXResource::_hModule == nullptr && !KVXResource::LoadResource() && !g_fallbackNoted) {
    // Without the library the names would all be empty and every element would
    // be written and looked up under the empty name: use the built-in table.
    g_fallbackNoted = true;
    platform::base::tracef("featstore: Resource.dll not loaded (%s); using the built-in element names",
                           platform::base::lastLibraryError().c_str());
  }
  featstore::loadResourceString(KVXResource::_hModule, id, m_szText, sizeof m_szText);
}
