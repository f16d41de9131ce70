// Modules and dynamic libraries.
#pragma once
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// GetModuleFileName for the module that contains `addressInModule` (dladdr),
// in Windows form. Pass the address of any function of the calling module.
PLATFORMBASE_API std::wstring modulePathOf(const void* addressInModule);
// The host program's path (/proc/self/exe), in Windows form.
PLATFORMBASE_API std::wstring programPath();

// "featstore.dll" -> "libfeatstore.so", "shapeforge.dll" -> "libshapeforge.so",
// a name already in host form is kept. Folders in the name are kept (Windows form).
// A name without extension gets ".dll" first, as LoadLibrary does; a name with
// another extension (".arx") is kept as it is. Libraries load with RTLD_NOW.
PLATFORMBASE_API std::wstring libraryFileName(std::wstring_view windowsName);

// LoadLibrary: a bare name is looked up in the folder of the platform base
// library (build/bin), then the program's folder, then the usual dlopen path;
// a name with a folder is loaded from that (mapped) folder. nullptr on failure.
PLATFORMBASE_API void* loadLibrary(std::wstring_view windowsName);
PLATFORMBASE_API void* getProcAddress(void* library, const char* symbol);
// True when the library at that path (Windows form, mapped as loadLibrary
// maps it) is loaded in this process (GetModuleHandle of a full path).
PLATFORMBASE_API bool isLibraryLoaded(std::wstring_view windowsPath);
// FreeLibrary. Libraries that the system keeps for the life of the process are
// simply never freed.
PLATFORMBASE_API void freeLibrary(void* library);
// The last dlerror() text, for traces.
PLATFORMBASE_API std::string lastLibraryError();

}  // namespace platform::base
