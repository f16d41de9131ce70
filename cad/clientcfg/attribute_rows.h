// The settings dialog's side of the attribute-mapping file: its rows with all
// five texts of an "Item" (the drivers read only three, custom_bom.h), read
// from a plain working copy and written as a new file that replaces the old
// one whole.
#pragma once
#include <string>
#include <vector>
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlElement;

namespace clientcfg {

// One attribute of the dialog's list.
struct BomAttributeRow {
  std::wstring DeName;   // the catalogue's name ("默认属性名称")
  std::wstring CusName;  // the name written onto the part ("自定义属性名称")
  std::wstring Sys;      // "1" came with the default list, "0" added by the user
  std::wstring Value;    // default value ("默认值")
  std::wstring Visible;  // the check box as decimal text
};

// Reads "DeName", "CusName", "Sys", "Value" and "Visible" in this order and
// stops at the first child that is missing; that field and the ones after it
// stay empty. False when it stopped early (or for a null element).
CLIENTCFG_API bool ReadAttributeRow(TiXmlElement* item, BomAttributeRow& row);

// Every "Item" of the first bomCfg/ProList under the root (the first element,
// whatever its name), appended to `rows` in document order. False when the
// file is missing or does not load; a missing level gives no rows and true.
CLIENTCFG_API bool ReadAttributeRows(const char* plainPath, std::vector<BomAttributeRow>& rows);

// Writes a new file at the plain path: declaration "1.0", "GB2312", "yes";
// "DefClientInfo" > "bomCfg" > "ProList" with one "Item" per row, in order,
// each with the five children in the order of BomAttributeRow.
CLIENTCFG_API bool WriteAttributeRows(const char* plainPath, const std::vector<const BomAttributeRow*>& rows);

}  // namespace clientcfg
