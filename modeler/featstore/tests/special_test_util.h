// Helpers of the special-model tests: loading a model fixture into a parser
// with its parameters, writing a record into a new document and reading that
// document back, and comparisons of the special records' geometry.
#pragma once
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/featstore/tests/featstore_test_util.h"
#include "modeler/featstore/tests/records_test_util.h"

namespace featstore_test {

// Windows-form path of a file of tests/data/special.
inline std::string specialFixture(const std::string& name) { return fixturePath("special/" + name); }

// Fills the parser's parameter values from the root's "Parameters" section,
// as the model document does: the element's name, its current value and its
// default value.
inline void loadParameters(XMLParser& parser) {
  parser.m_paramValues.clear();
  TiXmlNode* params = parser.root() ? parser.root()->FirstChildElement(KVXResourceString(1401)) : nullptr;
  for (TiXmlElement* e = params ? params->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
    KVXParamValue v;
    v.m_strName = e->Value();
    if (TiXmlElement* cur = e->FirstChildElement(KVXResourceString(1402)))
      v.m_dValue = cur->GetText() ? std::atof(cur->GetText()) : 0;
    if (TiXmlElement* def = e->FirstChildElement(KVXResourceString(1403)))
      v.m_dDefault = def->GetText() ? std::atof(def->GetText()) : 0;
    parser.m_paramValues.push_back(v);
  }
}

// A record read by a parser that lives as long as it.
template <class Record>
struct SpecialRead {
  XMLParser parser;
  Record record;
  bool result = false;
  std::string xml;  // the document the record was read from

  SpecialRead() : record(&parser, false) {}
  // Reads a fixture file of tests/data/special.
  static std::unique_ptr<SpecialRead> fromFixture(const std::string& name,
                                                  KVXDataUnit unit = KVXDataUnit_Millimeter) {
    auto r = std::make_unique<SpecialRead>();
    EXPECT_TRUE(r->parser.open(platform::base::fromHostPathA(specialFixture(name)).c_str())) << name;
    r->parser.SetUnit(unit);
    loadParameters(r->parser);
    r->xml = printed(r->parser.document());
    r->result = r->record.ReadXML();
    return r;
  }
  // Reads a document given as text; params are model parameters (name, value).
  static std::unique_ptr<SpecialRead> fromText(const std::string& text,
                                               const std::vector<KVXParamValue>& params = {},
                                               KVXDataUnit unit = KVXDataUnit_Millimeter,
                                               bool color = false) {
    auto r = std::make_unique<SpecialRead>();
    r->record.m_bColor = color;
    parse(r->parser, text);
    r->parser.SetUnit(unit);
    r->parser.m_paramValues = params;
    r->xml = text;
    r->result = r->record.ReadXML();
    return r;
  }
};

// A parameter with a current value.
inline KVXParamValue param(const std::string& name, double value) {
  KVXParamValue p;
  p.m_strName = name;
  p.m_dValue = value;
  p.m_dDefault = value;
  return p;
}

// A model document holding one special element with the given type text,
// literal values and references (each "<name>text</name>" already built).
inline std::string specialDoc(unsigned typeId, const std::string& values, const std::string& refs,
                              const std::string& name = "S1") {
  return "<ModelInfo>" +
         el(1570, el(1425, name) + (typeId ? el(1406, N(typeId)) : std::string()) +
                      el(1401, el(1566, values) + el(1567, refs)) +
                      el(1568, "<Feature>A</Feature><Feature>B</Feature>")) +
         "</ModelInfo>";
}

// Writes record into a new document of the given unit; returns the text.
template <class Record>
std::string writeSpecial(Record& record, KVXDataUnit unit = KVXDataUnit_Millimeter) {
  XMLParser out;
  startDocument(out);
  out.SetUnit(unit);
  XMLParser* old = record.m_pParser;
  record.m_pParser = &out;
  EXPECT_TRUE(record.WriteXML());
  record.m_pParser = old;
  return printed(out.document());
}

// Writes the record and reads what was written into a fresh record, with the
// parameters of the source parser.
template <class Record>
std::unique_ptr<SpecialRead<Record>> rewrite(SpecialRead<Record>& source) {
  const std::string text = writeSpecial(source.record, source.parser.GetUnit());
  return SpecialRead<Record>::fromText(text, source.parser.m_paramValues, source.parser.GetUnit());
}

// The special element of a written document.
inline TiXmlElement* specialOf(TiXmlDocument& doc) {
  return doc.RootElement() ? doc.RootElement()->FirstChildElement(KVXResourceString(1570)) : nullptr;
}

// Text of the element at a path of ids below node ("" when missing).
inline std::string textAt(TiXmlNode* node, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids) {
    if (node == nullptr) return "<missing>";
    node = node->FirstChildElement(KVXResourceString(id));
  }
  if (node == nullptr) return "<missing>";
  const char* t = node->ToElement()->GetText();
  return t ? t : "";
}

inline void expectSame(const KVXAxis& a, const KVXAxis& b) {
  expectSame(a.m_vecAxisDir, b.m_vecAxisDir);
  expectSame(a.m_ptAxis, b.m_ptAxis);
}

inline void expectSameHelices(const std::vector<KVXHelix>& a, const std::vector<KVXHelix>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    expectSame(a[i], b[i]);
    EXPECT_EQ(a[i].m_nKind, b[i].m_nKind);
  }
}

// Kinds of the curves of a contour in drawing order.
inline std::vector<int> kindsOf(const KVXContour& c) {
  std::vector<int> kinds;
  for (const KVXContourKey& k : c.m_keys) kinds.push_back(k.m_nKind);
  return kinds;
}

}  // namespace featstore_test
