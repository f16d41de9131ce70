// Fixture of the tests on client-configuration files: an application-data
// folder of its own, and files written as plain text or as containers.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace clientcfg_test {

class ClientCfgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Windows-form paths inside the test's own folders.
  std::wstring CfgDir() const;     // "...\Vantor Apps\CADClientCfg" (made)
  std::wstring CacheDir() const;   // "...\Vantor Apps\Cache" (made)
  std::wstring Root() const;       // the application-data folder
  std::string Ansi(const std::wstring& path) const;

  static void WritePlain(const std::wstring& path, const std::string& bytes);
  static std::string ReadBytes(const std::wstring& path);
  // Encrypts plain bytes into a container at `path` under the settings password.
  static void WriteContainer(const std::wstring& path, const std::string& plainBytes);
  // Decrypts a container into its plain bytes.
  static std::string ReadContainer(const std::wstring& path);

  kvxtest::TempDir temp_;
};

// GBK bytes of a UTF-8 literal.
std::string G(const char* utf8);

}  // namespace clientcfg_test
