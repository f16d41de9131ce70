/*
 * Checks the id-to-text resource table that names the model document's elements. Each id from 1401
 * to 1636 must give a distinct, ASCII, XML-legal name that is not a fixed tag and not another
 * table name followed by digits, while ids outside the range give empty text. The library is
 * loaded by the first string, can be released, and is loaded again by the next string. The
 * compiled-in table, reached with a null handle, must match it and truncate to the buffer.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXResourceTable.h"

namespace {

// Accepts a narrowed XML name: a letter or underscore first, then only ASCII letters, digits, '_',
// '-' or '.', and no "xml" prefix in any case. So "Part-1.a" passes, while "2nd", "a:b" and
// "XmlNode" fail.
bool isXmlName(const std::string& s) {
  if (s.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;  // ASCII only
    if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.')) return false;
  }
  // Names beginning with "xml" in any case are reserved.
  return !(s.size() >= 3 && std::tolower(s[0]) == 'x' && std::tolower(s[1]) == 'm' &&
           std::tolower(s[2]) == 'l');
}

}  // namespace

TEST(KVXResourceString, TableHoldsDistinctValidNamesForEveryId) {
  const std::set<std::string> literals = {"X",      "Y",         "Z",      "W",       "Feature",
                                          "ModelInfo", "Source", "Version", "Type", "Time"};
  std::map<std::string, unsigned> seen;
  for (unsigned id = 1401; id <= 1636; ++id) {
    std::string text = KVXResourceString(id).c_str();
    EXPECT_TRUE(isXmlName(text)) << id << " '" << text << "'";
    EXPECT_EQ(literals.count(text), 0u) << id << " " << text;
    auto [it, inserted] = seen.emplace(text, id);
    EXPECT_TRUE(inserted) << id << " repeats " << it->second << ": " << text;
  }
  // No text followed by digits gives another text ([1485]1, [1476]2, ...).
  for (const auto& [a, idA] : seen)
    for (const auto& [b, idB] : seen) {
      if (idA == idB || b.size() <= a.size() || b.compare(0, a.size(), a) != 0) continue;
      bool digitsOnly = true;
      for (size_t i = a.size(); i < b.size(); ++i)
        digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(b[i]));
      EXPECT_FALSE(digitsOnly) << a << " + digits = " << b;
    }
}

TEST(KVXResourceString, FixedTextsAndUnknownIds) {
  EXPECT_STREQ(KVXResourceString(1401), "Parameters");
  EXPECT_STREQ(KVXResourceString(1402), "ParameterValue");
  EXPECT_STREQ(KVXResourceString(1403), "ParameterDefault");
  EXPECT_STREQ(KVXResourceString(1400), "");
  EXPECT_STREQ(KVXResourceString(1637), "");
  EXPECT_STREQ(KVXResourceString(0), "");
}

TEST(KVXResource, LoadsTheLibraryBesideFeatstore) {
  KVXResourceString first(1425);
  EXPECT_NE(KVXResource::GetHInstance(), nullptr) << "Resource library not found beside featstore";
  KVXResource::ReleaseResource();
  EXPECT_EQ(KVXResource::GetHInstance(), nullptr);
  // The next string loads it again.
  EXPECT_STREQ(KVXResourceString(1425), first);
  EXPECT_NE(KVXResource::GetHInstance(), nullptr);
}

TEST(KVXResource, BuiltInTableMatchesTheLibraryAndServesWithoutIt) {
  // If the library was left released, the comma expression loads it and then queries the handle
  // again.
  ASSERT_NE(KVXResource::GetHInstance() ? KVXResource::GetHInstance()
                                          : (KVXResource::LoadResource(), KVXResource::GetHInstance()),
            nullptr);
  for (unsigned id = 1395; id <= 1640; ++id) {
    char fromLibrary[260], builtIn[260];
    featstore::loadResourceString(KVXResource::GetHInstance(), id, fromLibrary, sizeof fromLibrary);
    // Without the library the compiled-in table answers, never the empty name.
    featstore::loadResourceString(nullptr, id, builtIn, sizeof builtIn);
    EXPECT_STREQ(fromLibrary, builtIn) << id;
    bool known = id >= 1401 && id <= 1636;
    EXPECT_EQ(builtIn[0] != '\0', known) << id;
  }
  char small[6];
  // A six-byte buffer takes the first five characters of "ParameterDefault" plus the terminator,
  // and the call returns 5.
  EXPECT_EQ(featstore::loadResourceString(nullptr, 1403, small, sizeof small), 5);
  EXPECT_STREQ(small, "Param");
}
