// KVXXMLOperation: the special-model section, the [1570] element directly
// under the root. It holds at most one gear, rack, spline or spring record,
// which finds, reads and writes its own element.
//
// Reading runs after the faces and before the feature list, writing after the
// feature table and its colours and before the feature list.
#include <tinyxml.h>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXXMLOperation.h"

void KVXXMLOperation::ReadSpecialModel() {
  if (m_parser.root() == nullptr || m_parser.root()->FirstChildElement(KVXResourceString(1570)) == nullptr)
    return;
  // No special-model record class is known to this document yet: a section
  // of any kind makes no special model, and the ordinary records are still
  // read.
}

void KVXXMLOperation::WriteSpecialModel() {
  // The record appends its own [1570] element to the root.
  if (m_pSpecialModel != nullptr) m_pSpecialModel->WriteXML();
}

KVXBaseData* KVXXMLOperation::CopySpecialModel(const KVXBaseData& /*record*/) {
  // Copies of special-model records are made by their own classes; none is
  // known here yet.
  return nullptr;
}
