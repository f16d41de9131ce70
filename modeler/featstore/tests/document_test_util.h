// Helpers of the model document and parameter tests: model files written from
// text into a temporary folder, and the fixtures' paths in Windows form.
#pragma once
#include <cstdlib>
#include <string>

#include "modeler/featstore/tests/records_test_util.h"
#include "modeler/featstore/tests/featstore_test_util.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace featstore_test {

// The header of a model file of the supported CAD program.
inline std::string modelHeader() {
  return "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n"
         "<ModelInfo><FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source>"
         "<Version>2008</Version><Type>SLDPRT</Type>";
}

// A whole model file: header, then body, then the end of the root.
inline std::string modelText(const std::string& body) { return modelHeader() + body + "</ModelInfo>\n"; }

// One parameter element as the model document writes it.
inline std::string parameterText(const std::string& name, const std::string& value,
                                 const std::string& byDefault) {
  return "<" + name + "><ParameterValue>" + value + "</ParameterValue><ParameterDefault>" +
         byDefault + "</ParameterDefault></" + name + ">";
}

// Writes bytes to a file of the folder; returns its Windows-form path.
inline std::string writeModel(const kvxtest::TempDir& dir, const std::string& name,
                              const std::string& bytes) {
  std::string path = windowsPath(dir, name);
  EXPECT_TRUE(platform::base::writeFileAtomically(platform::base::toWide(path), bytes));
  return path;
}

inline std::string fileBytes(const std::string& windowsPath) {
  std::string bytes;
  platform::base::readFile(platform::base::toWide(windowsPath), bytes);
  return bytes;
}

// Narrow (GBK) text of a wide literal.
inline std::string gbk(const wchar_t* text) { return platform::base::wideToGbk(text); }

}  // namespace featstore_test
