// Helpers of the record tests: records made by type text as a model file's
// reader makes them, and records compared through what they write.
#pragma once
#include <memory>
#include <string>

#include "modeler/featstore/KVXRecords.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/tests/featstore_test_util.h"

namespace featstore_test {

// The record class for a type text, or null.
inline std::unique_ptr<KVXBaseData> makeRecord(const std::string& typeText, XMLParser* parser,
                                               bool color) {
  auto is = [&](std::initializer_list<unsigned> ids) {
    for (unsigned id : ids)
      if (typeText == KVXResourceString(id).c_str()) return true;
    return false;
  };
  if (is({1407, 1408, 1409})) return std::make_unique<KVXExtrudeData>(parser, color);
  if (is({1410, 1411})) return std::make_unique<KVXRevolveData>(parser, color);
  if (is({1412, 1413})) return std::make_unique<KVXSweepData>(parser, color);
  if (is({1414, 1415})) return std::make_unique<KVXLoftData>(parser, color);
  if (is({1416})) return std::make_unique<KVXFilletData>(parser, color);
  if (is({1417})) return std::make_unique<KVXChamferData>(parser, color);
  if (is({1418})) return std::make_unique<KVXCirPatternData>(parser, color);
  if (is({1419})) return std::make_unique<KVXLPatternData>(parser, color);
  if (is({1420})) return std::make_unique<KVXMirrorData>(parser, color);
  if (is({1421})) return std::make_unique<KVXShellData>(parser, color);
  if (is({1525})) return std::make_unique<KVXMoveCopyData>(parser, color);
  if (is({1526})) return std::make_unique<KVXWrapData>(parser, color);
  if (is({1552})) return std::make_unique<KVXRibData>(parser, color);
  return nullptr;
}

// A copy made by the record's own copy constructor.
inline std::unique_ptr<KVXBaseData> copyRecord(const KVXBaseData& r) {
#define KVX_COPY_AS(Class) \
  if (auto* c = dynamic_cast<const Class*>(&r)) return std::make_unique<Class>(*c);
  KVX_COPY_AS(KVXExtrudeData) KVX_COPY_AS(KVXRevolveData) KVX_COPY_AS(KVXSweepData)
  KVX_COPY_AS(KVXLoftData) KVX_COPY_AS(KVXFilletData) KVX_COPY_AS(KVXChamferData)
  KVX_COPY_AS(KVXShellData) KVX_COPY_AS(KVXCirPatternData) KVX_COPY_AS(KVXLPatternData)
  KVX_COPY_AS(KVXMirrorData) KVX_COPY_AS(KVXMoveCopyData) KVX_COPY_AS(KVXWrapData)
  KVX_COPY_AS(KVXRibData) KVX_COPY_AS(KVXThickenData)
#undef KVX_COPY_AS
  return std::make_unique<KVXBaseData>(r);
}

// Assignment through the record's own operator= (both of the same class).
inline void assignRecord(KVXBaseData& to, const KVXBaseData& from) {
#define KVX_ASSIGN_AS(Class)                                                     \
  if (auto* t = dynamic_cast<Class*>(&to)) {                                     \
    *t = dynamic_cast<const Class&>(from);                                       \
    return;                                                                      \
  }
  KVX_ASSIGN_AS(KVXExtrudeData) KVX_ASSIGN_AS(KVXRevolveData) KVX_ASSIGN_AS(KVXSweepData)
  KVX_ASSIGN_AS(KVXLoftData) KVX_ASSIGN_AS(KVXFilletData) KVX_ASSIGN_AS(KVXChamferData)
  KVX_ASSIGN_AS(KVXShellData) KVX_ASSIGN_AS(KVXCirPatternData) KVX_ASSIGN_AS(KVXLPatternData)
  KVX_ASSIGN_AS(KVXMirrorData) KVX_ASSIGN_AS(KVXMoveCopyData) KVX_ASSIGN_AS(KVXWrapData)
  KVX_ASSIGN_AS(KVXRibData) KVX_ASSIGN_AS(KVXThickenData)
#undef KVX_ASSIGN_AS
  to = from;
}

// A parser holding an empty model with its feature list as current node.
struct Writer {
  XMLParser parser;
  TiXmlNode* list = nullptr;
  explicit Writer(KVXDataUnit unit = KVXDataUnit_Millimeter) {
    parser.SetUnit(unit);
    list = parser.insertNode(startDocument(parser), KVXResourceString(1405));
    parser.SetCurNode(list);
  }
  // The last feature element written.
  TiXmlNode* last() const { return list->LastChild(); }
  // Reads the last feature element into record; later records are written
  // into the feature list again.
  void readLast(KVXBaseData& record) {
    parser.SetCurNode(last());
    record.m_pParser = &parser;
    record.ReadXML();
    parser.SetCurNode(list);
  }
};

// What a record writes, as text: records that write the same text hold the
// same data as far as the file carries it.
inline std::string writtenBy(KVXBaseData& record) {
  Writer w;
  XMLParser* saved = record.m_pParser;
  record.m_pParser = &w.parser;
  record.WriteXML();
  record.m_pParser = saved;
  return w.last() == nullptr ? std::string() : printed(w.last());
}

// Reads a record of the given class from an XML text of one feature element.
template <class Record>
struct ReadFrom {
  XMLParser parser;
  Record record;
  explicit ReadFrom(const std::string& featureXml, bool color = false,
                    KVXDataUnit unit = KVXDataUnit_Millimeter)
      : record(&parser, color) {
    parse(parser, featureXml);
    parser.SetUnit(unit);
    parser.SetCurNode(parser.root());
    record.ReadXML();
  }
};

// Shorthand for element names in test XML: "<" + N(1425) + ">".
inline std::string N(unsigned id) { return KVXResourceString(id).c_str(); }
inline std::string el(unsigned id, const std::string& content) {
  return "<" + N(id) + ">" + content + "</" + N(id) + ">";
}

}  // namespace featstore_test
