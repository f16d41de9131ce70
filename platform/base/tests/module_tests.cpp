/*
 * Tests the layer that lets code written for Windows library names load host shared objects: how a
 * Windows library name becomes a host file name, loading by bare name and by full Windows path,
 * symbol lookup and its error text, and the program and module paths, which are reported in
 * Windows form. The tests expect libkvxbasetest.so and libplatformbase.so in the same folder as
 * the test binary, which is found through /proc/self/exe.
 */
#include "platform/base/module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

// Folder of the running test binary, read from the /proc link of this process.
fs::path binDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(Module, LibraryFileNames) {
  struct Case {
    const wchar_t* windows;
    const wchar_t* host;
  };
  // Only a ".dll" ending, in any case, or no extension at all becomes "lib<name>.so", with any
  // folder part kept: "shapeforge.DLL" gives "libshapeforge.so". Names already in host form, or
  // with another extension, pass through unchanged.
  const Case cases[] = {
      {L"featstore.dll", L"libfeatstore.so"},
      {L"shapeforge.DLL", L"libshapeforge.so"},
      {L"Resource", L"libResource.so"},
      {L"C:\\Program Files\\x\\encrypt.dll", L"C:\\Program Files\\x\\libencrypt.so"},
      {L"libz.so.1", L"libz.so.1"},
      {L"libfeatstore.so", L"libfeatstore.so"},
      {L"acadplug.arx", L"acadplug.arx"},
  };
  for (const auto& c : cases) EXPECT_EQ(pb::libraryFileName(c.windows), c.host) << pb::wideToUtf8(c.windows);
}

TEST(Module, LibraryFoundByItsWindowsName) {
  void* library = pb::loadLibrary(L"kvxbasetest.dll");
  ASSERT_NE(library, nullptr) << pb::lastLibraryError();
  // The symbol is cast to the function type the test library exports; calling it through any other
  // type would be undefined.
  auto answer = reinterpret_cast<int (*)()>(pb::getProcAddress(library, "kvxbasetest_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(pb::getProcAddress(library, "no_such_symbol"), nullptr);
  // A failed lookup leaves the missing symbol's name in lastLibraryError, so the text is checked
  // as well as the null result.
  EXPECT_NE(pb::lastLibraryError().find("no_such_symbol"), std::string::npos);

  // The library knows its own path, in Windows form.
  auto ownPath = reinterpret_cast<const wchar_t* (*)()>(pb::getProcAddress(library, "kvxbasetest_own_path"));
  ASSERT_NE(ownPath, nullptr);
  EXPECT_EQ(std::wstring(ownPath()), pb::fromHostPath((binDir() / "libkvxbasetest.so").string()));

  // By a full Windows path too; the loader hands back the same library.
  void* again = pb::loadLibrary(pb::fromHostPath(binDir().string()) + L"\\kvxbasetest.dll");
  // The second load returns the same handle, so each load still needs its own freeLibrary; both
  // are released below.
  EXPECT_EQ(again, library);
  pb::freeLibrary(again);
  pb::freeLibrary(library);

  EXPECT_EQ(pb::loadLibrary(L"nosuchlibrary.dll"), nullptr);
  // The error for a missing library names the host file that was tried, which shows that the name
  // mapping ran before the load.
  EXPECT_NE(pb::lastLibraryError().find("libnosuchlibrary.so"), std::string::npos);
  EXPECT_EQ(pb::loadLibrary(L"\\\\server\\share\\x.dll"), nullptr);
}

TEST(Module, ProgramAndModulePaths) {
  std::wstring program = pb::programPath();
  EXPECT_EQ(program, pb::fromHostPath(fs::read_symlink("/proc/self/exe").string()));
  EXPECT_EQ(pb::fileNameOf(program), L"platformbase_tests");
  // An address in the program gives the program; one in the base library gives that library.
  static int inProgram = 0;
  // modulePathOf gives the file holding an address: a static variable lies in the program, and the
  // address of programPath lies in the base library.
  EXPECT_EQ(pb::modulePathOf(&inProgram), program);
  EXPECT_EQ(pb::modulePathOf(reinterpret_cast<const void*>(&pb::programPath)),
            pb::fromHostPath((binDir() / "libplatformbase.so").string()));
}

}  // namespace
