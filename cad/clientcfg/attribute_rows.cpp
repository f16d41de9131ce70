/*
 * Reads and writes the dialog's attribute rows through one table of the five child names and their
 * BomAttributeRow members, so both directions use the same names and order. Reading walks root >
 * bomCfg > ProList > Item with the xml_text helpers and converts each text from GBK. Writing
 * builds a fresh document in memory and saves it to the plain path.
 */
#include "cad/clientcfg/attribute_rows.h"

#include <tinyxml.h>

#include "cad/clientcfg/xml_text.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {
namespace {

struct Field {
  const char* name;
  std::wstring BomAttributeRow::*member;
};
// This order is both the order ReadAttributeRow requires and the order WriteAttributeRows emits.
constexpr Field kFields[] = {
    {"DeName", &BomAttributeRow::DeName}, {"CusName", &BomAttributeRow::CusName},
    {"Sys", &BomAttributeRow::Sys},       {"Value", &BomAttributeRow::Value},
    {"Visible", &BomAttributeRow::Visible},
};

}  // namespace

bool ReadAttributeRow(TiXmlElement* item, BomAttributeRow& row) {
  if (!item) return false;
  for (const Field& field : kFields) {
    TiXmlElement* child = item->FirstChildElement(field.name);
    // The fields before the missing child are already set. The later ones keep whatever the row
    // held, which is empty only for a fresh row.
    if (!child) return false;
    const char* text = child->GetText();
    // An element without text gives GetText null, which is stored as the empty text.
    row.*field.member = text ? pb::gbkToWide(text) : std::wstring();
  }
  return true;
}

bool ReadAttributeRows(const char* plainPath, std::vector<BomAttributeRow>& rows) {
  TiXmlDocument document;
  if (!AnsiFileExists(plainPath) || !LoadXmlFile(document, plainPath)) return false;
  TiXmlElement* root = FirstElementOf(document);
  TiXmlElement* bomCfg = FirstElementNamed(root, "bomCfg");
  TiXmlElement* proList = FirstElementNamed(bomCfg, "ProList");
  for (TiXmlElement* item = FirstElementNamed(proList, "Item"); item; item = item->NextSiblingElement("Item")) {
    BomAttributeRow row;
    // The result is ignored: a partial Item still becomes a row, with its later fields empty.
    ReadAttributeRow(item, row);
    rows.push_back(std::move(row));
  }
  return true;
}

bool WriteAttributeRows(const char* plainPath, const std::vector<const BomAttributeRow*>& rows) {
  if (!plainPath || !*plainPath) return false;
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "GB2312", "yes"));
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("DefClientInfo"));
  TiXmlNode* proList = root->InsertEndChild(TiXmlElement("bomCfg"))->InsertEndChild(TiXmlElement("ProList"));
  for (const BomAttributeRow* row : rows) {
    // A null row pointer adds no Item.
    if (!row) continue;
    TiXmlNode* item = proList->InsertEndChild(TiXmlElement("Item"));
    for (const Field& field : kFields) {
      TiXmlElement child(field.name);
      const std::wstring& text = row->*field.member;
      // An empty text is an element without text.
      if (!text.empty()) child.InsertEndChild(TiXmlText(pb::wideToGbk(text).c_str()));
      item->InsertEndChild(child);
    }
  }
  // Nothing reaches the file before this step, and its result is the function's result.
  return SaveXmlFile(document, plainPath);
}

}  // namespace clientcfg
