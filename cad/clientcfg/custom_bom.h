// The attribute-mapping file of a CAD system ("SwCustomBom.xml", ...): root
// "DefClientInfo" > "bomCfg" > "ProList" > "Item" with "DeName", "CusName",
// "Sys", "Value", "Visible". The drivers read it through CustomBomDocument and
// write one attribute per item (CusName as the name, Value as the text).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlDocument;
class TiXmlElement;

namespace clientcfg {

// One attribute mapping as the drivers read it.
struct BomItem {
  std::wstring DeName;   // the catalogue's name of the attribute
  std::wstring CusName;  // the name written onto the part
  std::wstring Value;    // the text written
};

// Reads one "Item": children found by name, in any order. Without "DeName"
// the whole entry stays empty; without "CusName", CusName and Value do.
CLIENTCFG_API void ReadBomItem(TiXmlElement* item, BomItem& entry);

class CLIENTCFG_API CustomBomDocument {
 public:
  CustomBomDocument();
  ~CustomBomDocument();
  CustomBomDocument(const CustomBomDocument&) = delete;
  CustomBomDocument& operator=(const CustomBomDocument&) = delete;

  // Loads the plain working copy and appends one entry per Item of the first
  // bomCfg/ProList. True when the file exists, loads and has a root element,
  // also with no items.
  bool Load(std::wstring path);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  const std::vector<BomItem>& Items() const { return m_items; }
  // Stores the entry's three texts as new BSTRs, each replacing (and freeing)
  // what the argument held; the caller frees them. False for an index outside
  // the list (the arguments are left as they were).
  bool GetItemValue(int index, platform::com::BSTR* deName, platform::com::BSTR* cusName,
                    platform::com::BSTR* value) const;

 private:
  std::unique_ptr<TiXmlDocument> m_document;
  std::vector<BomItem> m_items;
};

// The default attribute file "KvxBomDefault.xml" beside the insertui module
// (`insertuiModulePath`, Windows form); for CadType 4 one folder higher.
CLIENTCFG_API std::wstring DefaultBomFilePath(const std::wstring& insertuiModulePath, int cadType);

}  // namespace clientcfg
