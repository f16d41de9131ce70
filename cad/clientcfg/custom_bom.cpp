/*
 * Loads a CAD's attribute-mapping file into a list of BomItem entries and hands entries out as
 * BSTRs. Load walks root > bomCfg > ProList > Item and fills one entry per Item through
 * ReadBomItem. GetItemValue then copies one entry's three texts into caller-owned strings. The
 * parsed TiXmlDocument stays owned by the object. DefaultBomFilePath finds the fallback file from
 * the insertui module's folder.
 */
#include "cad/clientcfg/custom_bom.h"

#include <tinyxml.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

// The old string is freed before the new one is stored, so a slot that is filled twice does not
// leak. A null slot is skipped, so a caller may ask for only some of the texts.
void ReplaceBstr(platform::com::BSTR* slot, const std::wstring& text) {
  if (!slot) return;
  platform::com::freeString(*slot);
  *slot = platform::com::allocString(std::wstring_view(text));
}

}  // namespace

void ReadBomItem(TiXmlElement* item, BomItem& entry) {
  if (!item) return;
  TiXmlElement* deName = item->FirstChildElement("DeName");
  if (!deName) return;
  entry.DeName = pb::gbkToWide(deName->GetText());
  TiXmlElement* cusName = item->FirstChildElement("CusName");
  if (!cusName) return;
  entry.CusName = pb::gbkToWide(cusName->GetText());
  TiXmlElement* value = item->FirstChildElement("Value");
  // Value is read only when its first child is a text node; an empty Value, or one holding only
  // elements, leaves the entry's Value as it was.
  if (value && value->FirstChild() && value->FirstChild()->ToText()) {
    entry.Value = pb::gbkToWide(value->FirstChild()->Value());
  }
}

// The document exists from construction on, so Load never dereferences an empty pointer.
CustomBomDocument::CustomBomDocument() : m_document(std::make_unique<TiXmlDocument>()) {}
CustomBomDocument::~CustomBomDocument() = default;

bool CustomBomDocument::Load(std::wstring path) {
  if (!pb::fileExists(path)) return false;
  // The document is loaded from the wide path itself, so a path without a
  // GBK form is not turned into another one.
  if (!LoadXmlFile(*m_document, path)) return false;
  TiXmlElement* root = m_document->FirstChildElement();
  // Only a missing root fails; a missing bomCfg or ProList below it gives no items and true.
  if (!root) return false;
  TiXmlElement* bomCfg = root->FirstChildElement("bomCfg");
  TiXmlElement* proList = bomCfg ? bomCfg->FirstChildElement("ProList") : nullptr;
  TiXmlElement* item = proList ? proList->FirstChildElement("Item") : nullptr;
  // Entries are appended, so a second Load on the same object adds to the earlier list.
  for (; item; item = item->NextSiblingElement("Item")) {
    BomItem entry;
    ReadBomItem(item, entry);
    m_items.push_back(std::move(entry));
  }
  return true;
}

bool CustomBomDocument::GetItemValue(int index, platform::com::BSTR* deName,
                                     platform::com::BSTR* cusName,
                                     platform::com::BSTR* value) const {
  // The index is checked while still an int, before the cast to size_t, so a negative index never
  // becomes a huge one.
  if (m_items.empty() || index < 0 || index >= GetItemCount()) return false;
  const BomItem& entry = m_items[static_cast<size_t>(index)];
  ReplaceBstr(deName, entry.DeName);
  ReplaceBstr(cusName, entry.CusName);
  ReplaceBstr(value, entry.Value);
  return true;
}

std::wstring DefaultBomFilePath(const std::wstring& insertuiModulePath, int cadType) {
  std::wstring folder = pb::folderOf(insertuiModulePath);
  if (cadType == kCadUG) folder = pb::folderOf(folder);
  return folder + L"\\KvxBomDefault.xml";
}

}  // namespace clientcfg
