// CDownLoadPartProcess: puts a part file that the catalogue side downloaded
// into CAXA, either as a document of its own or into the active scene; names
// the new element, attaches the part data object and writes the catalogue
// attributes of the user's attribute mapping. One object per task.
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/user_settings.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/unknown.h"

namespace caxaplug {

// The host's base application while the add-in runs; null otherwise.
extern platform::com::ComPtr<caxasim::IZBaseApp> g_spiBaseApp;

// The application's active document (a new reference), or null.
platform::com::ComPtr<caxasim::IZDoc> GetActiveDoc();

class CDownLoadPartProcess {
 public:
  CDownLoadPartProcess() = default;
  virtual ~CDownLoadPartProcess() = default;
  CDownLoadPartProcess(const CDownLoadPartProcess&) = delete;
  CDownLoadPartProcess& operator=(const CDownLoadPartProcess&) = delete;

  // The one file this object may delete once CAXA has it: the downloaded
  // file the insert job names. A part file elsewhere (a user-settings file
  // that names another path) is opened or inserted but never deleted.
  void SetDownloadedFile(std::wstring path) { m_strDownloadedFile = std::move(path); }

  // Opens the part file as a document of its own: 0 done; 1 a CAXA step
  // failed; 6 the part file is missing.
  int OpenDownloadedPart(const char* customBomPath, const char* userSetPath);
  // Inserts it into the active scene: 0 inserted; 3 the insertion failed;
  // 6 the part file is missing (a box tells the user).
  int InsertDownloadedPart(const char* customBomPath, const char* userSetPath);
  bool InsertIntoScene(std::wstring partFile);
  // The opened or inserted element (a new reference), or null.
  platform::com::ComPtr<caxasim::IZElement> GetInsertedPart() const { return m_spiElement; }
  // Sets one property per mapping entry, in the file's order.
  bool WriteMappedAttributes();

  const std::wstring& PartFile() const { return m_strPartFile; }
  const std::wstring& PartName() const { return m_strPartName; }
  const std::vector<clientcfg::BomItem>& Attributes() const { return m_attributes; }

 private:
  void LoadSettings(const char* customBomPath, const char* userSetPath);
  void AttachDataObject(caxasim::IZElementExtension* spiExt);
  void DeletePartFile() const;

  std::wstring m_strPartFile;
  std::wstring m_strPartName;
  platform::com::ComPtr<caxasim::IZElement> m_spiElement;
  std::vector<clientcfg::BomItem> m_attributes;
  clientcfg::CadUserSettings m_userSettings;
  std::wstring m_strDownloadedFile;
};

}  // namespace caxaplug
