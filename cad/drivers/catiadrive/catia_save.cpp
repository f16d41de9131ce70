// File naming and saving: the folder an inserted part is saved in, the name
// it is saved under, and the saves of part and product documents.
#include <string_view>

#include "cad/clientcfg/cad_type.h"
#include "cad/drivers/catiadrive/catia_driver.h"
#include "cad/drivers/catiadrive/catia_messages.h"
#include "cad/insertui/hint_exports.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace catiadrive {

namespace {

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The message hint of a save folder that does not exist.
void ShowBadSaveFolder() {
  const std::string text = pb::wideToGbk(L"保存类型或路径错误，请重置！");
  CommonHintCreateWnd(text.c_str(), "", "", "0518", L"");
  CommonHintDeleteWnd("");
}

std::wstring DocumentFullName(cat::Document* document) {
  pc::Bstr fullName;
  pc::check(document->get_FullName(fullName.put()), cat::Document::iid);
  return fullName.str();
}

// Saves in place when the path is the document's own file (in any letter
// case), else under the path. False when CATIA refused.
bool SaveUnder(cat::Document* document, const std::wstring& path) {
  try {
    if (pb::compareNoCase(path, DocumentFullName(document)) == 0) {
      pc::check(document->Save(), cat::Document::iid);
    } else {
      pc::Bstr target(path);
      pc::BSTR raw = target.get();
      pc::check(document->SaveAs(&raw), cat::Document::iid);
    }
    return true;
  } catch (const pc::ComError&) {
    return false;
  }
}

// Gives the model's product the part number of the name it is saved under,
// when the folder made the name another than the one it was opened under.
void Renumber(cat::Product* product, const std::wstring& name) {
  if (!product) return;
  try {
    pc::Bstr number(name);
    pc::check(product->put_PartNumber(number.get()), cat::Product::iid);
  } catch (const pc::ComError&) {
    // The model keeps the part number it was opened with.
  }
}

}  // namespace

void CatiaDriver::NameInFolder(const clientcfg::PartFolder& where, cat::Product* product) {
  const std::wstring name = clientcfg::PartFileNameOf(m_settings, clientcfg::kCadCATIA, where).name;
  if (name == m_fileName) return;
  m_fileName = name;
  Renumber(product, name);
}

std::wstring CatiaDriver::BuildSaveFolder(const std::wstring& folderHint) const {
  return WithBackslash(m_settings.SaveType != clientcfg::kSaveLocalAssembly ? m_settings.SaveFolder : folderHint);
}

// The folder of a model saved on its own (no receiving assembly): the save
// folder with exactly one trailing backslash, whatever the save type. With
// save type 0 and no save folder the model goes beside the download; with
// another save type and no folder there is none (never the drive's root).
std::wstring CatiaDriver::OwnSaveFolder() const {
  std::wstring folder = m_settings.SaveFolder;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty() && m_settings.SaveType == clientcfg::kSaveLocalAssembly) folder = pb::parentFolder(m_downPartPath);
  return WithBackslash(folder);
}

bool CatiaDriver::SavePartDocument(cat::PartDocument* document, const std::wstring& folderHint, bool useFileName) {
  if (!m_app || !document) return false;
  const std::wstring folder = folderHint.empty() ? OwnSaveFolder() : BuildSaveFolder(folderHint);
  if (folder.empty() || !pb::isFolder(folder)) {
    ShowBadSaveFolder();
    return false;
  }
  if (useFileName) {
    ComPtr<cat::Product> product;
    try {
      pc::check(document->get_Product(product.put()), cat::PartDocument::iid);
    } catch (const pc::ComError&) {
      product = nullptr;
    }
    NameInFolder({folder, {L".CATPart"}, {}}, product.get());
  }
  std::wstring path;
  try {
    path = folder + (useFileName ? m_fileName + L".CATPart" : pb::fileNameOf(DocumentFullName(document)));
  } catch (const pc::ComError&) {
    path = folder;
  }
  if (!SaveUnder(document, path)) {
    ShowMessage(L"保存文件\"" + path + L"\"失败，请用户自行保存。");
    return false;
  }
  return true;
}

bool CatiaDriver::SaveProductDocument(cat::ProductDocument* document, const std::wstring& folderHint,
                                      bool useFileName) {
  if (!m_app || !document) return false;
  std::wstring folder = BuildSaveFolder(folderHint);
  // A product opened on its own is saved where a part would be; saving
  // nothing is never reported as done.
  if (folderHint.empty() && m_settings.SaveType == clientcfg::kSaveLocalAssembly) folder = OwnSaveFolder();
  if (folder.empty()) {
    ShowBadSaveFolder();
    return false;
  }
  if (useFileName) {
    // A product goes into a folder of its name: a name is taken where that
    // folder (or a file of the name) is there and holds no product file of
    // this part.
    const std::wstring& key = m_settings.PartKey;
    auto taken = [&folder, &key](const std::wstring& name) {
      const std::wstring product = folder + name + L"\\" + name + L".CATProduct";
      return pb::pathExists(folder + name) && !clientcfg::FileHoldsPartKey(product, key);
    };
    ComPtr<cat::Product> product;
    try {
      pc::check(document->get_Product(product.put()), cat::ProductDocument::iid);
    } catch (const pc::ComError&) {
      product = nullptr;
    }
    NameInFolder({L"", {}, taken}, product.get());
  }
  const std::wstring subFolder = folder + m_fileName;
  if (pb::isFolder(subFolder) || pb::createFolder(subFolder)) folder = subFolder + L"\\";
  std::wstring path;
  try {
    path = folder + (useFileName ? m_fileName + L".CATProduct" : pb::fileNameOf(DocumentFullName(document)));
  } catch (const pc::ComError&) {
    path = folder;
  }
  if (!SaveUnder(document, path)) {
    ShowMessage(L"保存文件\"" + path + L"\"失败！");
    return false;
  }
  return true;
}

clientcfg::PartFileNameChoice CatiaDriver::EffectiveFileName() const {
  return clientcfg::PartFileNameOf(m_settings, clientcfg::kCadCATIA);
}

}  // namespace catiadrive
