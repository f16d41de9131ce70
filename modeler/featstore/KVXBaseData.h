// Base of the feature records: name, data type, the parser the record reads
// from and writes to (not owned), colours. Its own reading and writing do
// nothing.
#pragma once
#include <string>

#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXDataType.h"
#include "modeler/featstore/featstore_export.h"

class XMLParser;

class FEATSTORE_API KVXBaseData {
 public:
  std::string m_strName;      // the feature's name
  KVXDataType m_nDataType;
  XMLParser* m_pParser;       // not owned
  bool m_bFlag;               // copied with the record, not used otherwise
  KVXColor m_color;           // the feature's colour
  KVXColor m_color2;          // a second colour, only copied
  bool m_bColor;              // the record reads and writes its colour element

  KVXBaseData();
  KVXBaseData(XMLParser* parser, bool flag, bool color);
  KVXBaseData(const KVXBaseData& other);
  KVXBaseData& operator=(const KVXBaseData& other);

  // Virtual operations, in slot order.
  virtual ~KVXBaseData();
  virtual bool WriteXML();
  virtual bool ReadXML();
  virtual KVXDataType GetDataType() const;

 private:
  void CopyData(const KVXBaseData& other);
};
