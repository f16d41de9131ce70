/*
 * Reads and writes a sweep feature record, either a boss or a cut, in the model XML. The record
 * holds a profile contour list, then a path that is either a helix or a contour list, then a
 * parameter block and the colour. WriteXML and ReadXML use the same element ids, so a written
 * record reads back with the same profile, path kind and path. Copying takes the base part first
 * and then the sweep's own members through CopyData.
 */
#include "modeler/featstore/KVXSweepData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXSweepData::KVXSweepData() { m_nDataType = KVX_SWEEP_BOSS; }

KVXSweepData::KVXSweepData(XMLParser* parser, bool color) {
  m_nDataType = KVX_SWEEP_BOSS;
  m_pParser = parser;
  m_bColor = color;
}

KVXSweepData::KVXSweepData(const KVXSweepData& other) : KVXBaseData(other) { CopyData(other); }

KVXSweepData& KVXSweepData::operator=(const KVXSweepData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXSweepData::~KVXSweepData() = default;

void KVXSweepData::CopyData(const KVXSweepData& other) {
  m_vecProfile = other.m_vecProfile;
  m_bHelixPath = other.m_bHelixPath;
  m_helixPath = other.m_helixPath;
  m_vecPath = other.m_vecPath;
  m_bOption1443 = other.m_bOption1443;
}

bool KVXSweepData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Any data type other than boss or cut is written with type text id 0.
  unsigned typeId = (m_nDataType == KVX_SWEEP_BOSS || m_nDataType == KVX_SWEEP_CUT)
                        ? KVXDataTypeTextId(m_nDataType)
                        : 0;
  TiXmlNode* feature = writeFeatureHead(p, *this, typeId);
  if (feature == nullptr) return false;
  TiXmlNode* sketch = p.insertNode(feature, KVXResourceString(1426));
  p.WriteContours(sketch, KVXResourceString(1455), m_vecProfile);
  // A helix path is nested as a [1474] helix inside a [1473] element, while a contour path is the
  // [1473] list itself. This is what lets ReadXML tell the two apart by looking for a [1474]
  // child.
  if (m_bHelixPath)
    p.WriteHelix(p.insertNode(sketch, KVXResourceString(1473)), KVXResourceString(1474), m_helixPath);
  else
    p.WriteContours(sketch, KVXResourceString(1473), m_vecPath);
  TiXmlNode* block = writeParameterPart(p, feature);
  if (m_nDataType == KVX_SWEEP_BOSS) p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXSweepData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // The document sets the current node to this feature's element before calling ReadXML, so a null
  // node means no element was given.
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  // Type text [1412] makes the record a boss and [1413] makes it a cut.
  readNameAndType(p, feature, *this, {{1412, KVX_SWEEP_BOSS}, {1413, KVX_SWEEP_CUT}});

  TiXmlNode* profile = pathById(p, feature, {1426, 1455});
  p.readContours(profile, m_vecProfile);
  // The path is the element after the profile list, whatever its name.
  if (TiXmlNode* path = p.next(profile)) {
    if (TiXmlNode* helix = childById(p, path, 1474)) {
      m_bHelixPath = true;
      p.readHelix(helix, m_helixPath);
    } else {
      p.readContours(path, m_vecPath);
    }
  }

  TiXmlNode* block = childById(p, findById(p, feature, 1430), 1401);
  // Only a boss reads the flag; a cut keeps the flag's earlier value.
  if (m_nDataType == KVX_SWEEP_BOSS) p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
