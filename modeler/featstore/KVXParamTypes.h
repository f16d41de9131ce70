// Records of a model file's parameters and header, as the XML layer keeps them.
#pragma once
#include <string>

// One parameter of a loaded model file.
struct KVXParamValue {
  std::string m_strName;
  std::string m_strText;     // left empty by the model document; filled by the special models' INI reader
  double m_dDefault = 0.0;   // the file's default value
  double m_dValue = 0.0;     // the file's current value
};

// A parameter and its change: current value minus default value.
struct KVXParamer {
  std::string m_strName;
  double m_dDifference = 0.0;
};

// Header of the model file last accepted.
struct KVXModelerXMLInfo {
  std::string m_strPath;
  std::string m_strFormatVersion;
  std::string m_strSource;
  std::string m_strVersion;
  std::string m_strType;
  std::string m_strTime;
};

// Length unit of a model file.
enum KVXDataUnit {
  KVXDataUnit_Meter = 0,       // the file keeps metres: x1000 on reading, /1000 on writing
  KVXDataUnit_Millimeter = 1,  // the file keeps lengths as held in memory
};
