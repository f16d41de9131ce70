// Modules and dynamic libraries.
#pragma once
#include <string>
#include <string_view>

namespace platform::base {

// GetModuleFileName for the module that contains `addressInModule` (dladdr),
// in Windows form. Pass the address of any function of the calling module.
std::wstring modulePathOf(const void* addressInModule);
// The host program's path (/proc/self/exe), in Windows form.
std::wstring programPath();

// "featstore.dll" -> "libfeatstore.so", "shapeforge.dll" -> "libshapeforge.so",
// a name already in host form is kept. Folders in the name are kept (Windows form).
// A name without extension gets ".dll" first, as LoadLibrary does; a name with
// another extension (".arx") is kept as it is. Libraries load with RTLD_NOW.
std::wstring libraryFileName(std::wstring_view windowsName);

// LoadLibrary: a bare name is looked up in the folder of the platform base
// library (build/bin), then the program's folder, then the usual dlopen path;
// a name with a folder is loaded from that (mapped) folder. nullptr on failure.
void* loadLibrary(std::wstring_view windowsName);
void* getProcAddress(void* library, const char* symbol);
// True when the library at that path (Windows form, mapped as loadLibrary
// maps it) is loaded in this process (GetModuleHandle of a full path).
bool isLibraryLoaded(std::wstring_view windowsPath);
// FreeLibrary. Libraries that the system keeps for the life of the process are
// simply never freed.
void freeLibrary(void* library);
// The last dlerror() text, for traces.
std::string lastLibraryError();

}  // namespace platform::base
