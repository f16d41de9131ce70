#include "cad/clientcfg/naming_form.h"

#include <string>

#include <tinyxml.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

bool RewriteFormList(TiXmlElement* fileNameForm, const std::vector<NamingMode>& modes) {
  TiXmlElement* formList = FirstElementNamed(fileNameForm, "FormList");
  if (!formList) return false;
  formList->Clear();
  int position = 0;
  for (const NamingMode& mode : modes) {
    ++position;
    TiXmlElement element(Gbk((L"方式" + std::to_wstring(position)).c_str()));
    auto append = [&element](const wchar_t* name, const std::wstring& text) {
      AppendTextElement(Gbk(name).c_str(), &element, pb::wideToGbk(text).c_str());
    };
    append(L"编号", std::to_wstring(mode.Number));
    append(L"前置编码", mode.Prefix);
    append(L"分隔符1", mode.Separator1);
    append(L"字段1", mode.Field1);
    append(L"分隔符2", mode.Separator2);
    append(L"字段2", mode.Field2);
    append(L"分隔符3", mode.Separator3);
    append(L"后置编码", mode.Suffix);
    formList->InsertEndChild(element);
  }
  return true;
}

bool WriteNamingChoice(TiXmlElement* fileNameForm, const char* cadName, int chooseNumber,
                       const std::wstring& fileName) {
  TiXmlElement* cad = FirstElementNamed(fileNameForm, cadName);
  if (!cad) return false;
  if (TiXmlElement* choose = FirstElementNamed(cad, "ChooseNumber"))
    SetChildText(choose, std::to_string(chooseNumber).c_str());
  if (TiXmlElement* name = FirstElementNamed(cad, "FileName")) SetChildText(name, pb::wideToGbk(fileName).c_str());
  return true;
}

bool WriteNamingModes(const char* plainPath, int cadType, const std::vector<NamingMode>& modes,
                      int chooseNumber, const std::wstring& fileName) {
  TiXmlDocument document;
  if (!LoadXmlFile(document, plainPath)) return false;
  TiXmlElement* set = document.FirstChildElement("Set");
  if (TiXmlElement* form = FirstElementNamed(set, "FileNameForm")) {
    RewriteFormList(form, modes);
    WriteNamingChoice(form, CadTypeName(cadType).cadName, chooseNumber, fileName);
  }
  return SaveXmlFile(document, plainPath);
}

}  // namespace clientcfg
