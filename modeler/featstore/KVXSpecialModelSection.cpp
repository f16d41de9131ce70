// KVXXMLOperation: the special-model section, the [1570] element directly
// under the root. It holds at most one gear, rack, spline or spring record,
// which finds, reads and writes its own element.
//
// Reading runs after the faces and before the feature list, writing after the
// feature table and its colours and before the feature list.
#include <tinyxml.h>

#include <string>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/featstore/KVXXMLOperation.h"

namespace {

bool isOneOf(const std::string& text, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids)
    if (text == KVXResourceString(id).c_str()) return true;
  return false;
}

// The record class of a section's type text, or null for a text that names
// no special model. Bevel gears with circular-arc teeth ([1581], [1582]) are
// read as straight bevel gears.
KVXSpecialModelData* newSpecialRecord(const std::string& typeText, XMLParser* parser) {
  if (isOneOf(typeText, {1562, 1563, 1571, 1572, 1573})) return new KVXGearData(parser, false);
  if (isOneOf(typeText, {1580, 1581, 1582, 1583})) return new KVXBevelGearData(parser, false);
  if (isOneOf(typeText, {1590, 1591, 1592, 1593, 1594, 1595, 1596, 1597}))
    return new KVXCylInvoluteSplinesData(parser, false);
  if (isOneOf(typeText, {1600, 1601})) return new KVXConicalInvoluteSplineData(parser, false);
  if (isOneOf(typeText, {1630, 1631, 1635, 1636})) return new KVXSpringData(parser, false);
  return nullptr;
}

}  // namespace

void KVXXMLOperation::ReadSpecialModel() {
  TiXmlNode* root = m_parser.root();
  TiXmlNode* special = root == nullptr ? nullptr : root->FirstChildElement(KVXResourceString(1570));
  if (special == nullptr) return;
  // The type text is the first [1406] below the section; a section without
  // one holds no special model.
  TiXmlNode* typeElement = nullptr;
  if (!m_parser.findChild(special, KVXResourceString(1406), typeElement)) return;
  std::string typeText;
  m_parser.readString(typeElement, typeText);
  KVXSpecialModelData* record = newSpecialRecord(typeText, &m_parser);
  if (record == nullptr) return;

  // A record whose builder failed is kept: its values are still the model's,
  // and its build state tells the model builder what it lacks.
  record->ReadXML();
  delete m_pSpecialModel;  // a second read of the document replaces it
  m_pSpecialModel = record;

  // An extension spring of the second loop form whose only group holds
  // "Sweep1" and one other name gets the sweeps "Sweep2" to "Sweep5" in that
  // group.
  if (dynamic_cast<KVXSpringData*>(record) != nullptr &&
      record->GetDataType() == KVX_EXTENSION_SPRING_B && m_featureTable.size() == 1 &&
      m_featureTable[0].size() == 2 && m_featureTable[0][0] == "Sweep1") {
    for (const char* name : {"Sweep2", "Sweep3", "Sweep4", "Sweep5"})
      m_featureTable[0].emplace_back(name);
  }
}

void KVXXMLOperation::WriteSpecialModel() {
  // The record appends its own [1570] element to the root.
  if (m_pSpecialModel != nullptr) m_pSpecialModel->WriteXML();
}

KVXBaseData* KVXXMLOperation::CopySpecialModel(const KVXBaseData& record) {
  // Most derived class first.
  if (auto* r = dynamic_cast<const KVXGearData*>(&record)) return new KVXGearData(*r);
  if (auto* r = dynamic_cast<const KVXBevelGearData*>(&record)) return new KVXBevelGearData(*r);
  if (auto* r = dynamic_cast<const KVXBevelArcGearData*>(&record))
    return new KVXBevelArcGearData(*r);
  if (auto* r = dynamic_cast<const KVXCylInvoluteSplinesData*>(&record))
    return new KVXCylInvoluteSplinesData(*r);
  if (auto* r = dynamic_cast<const KVXConicalInvoluteSplineData*>(&record))
    return new KVXConicalInvoluteSplineData(*r);
  if (auto* r = dynamic_cast<const KVXSpringData*>(&record)) return new KVXSpringData(*r);
  if (auto* r = dynamic_cast<const KVXSpecialModelData*>(&record))
    return new KVXSpecialModelData(*r);
  return nullptr;
}
