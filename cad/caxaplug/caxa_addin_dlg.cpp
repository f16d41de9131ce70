/*
 * Creates the add-in's hidden window and turns InsertPartMessage into the shared insert handling,
 * using CAXA's callbacks. The only target offered is the active assembly, and the insertion opens
 * or inserts the job's downloaded file through CDownLoadPartProcess. Every other message goes to
 * the default window procedure.
 */
#include "cad/caxaplug/caxa_addin_dlg.h"

#include <string>

#include "cad/addincore/addin_insert.h"
#include "cad/caxaplug/download_part_process.h"
#include "cad/clientcfg/cad_type.h"

namespace caxaplug {

namespace pw = platform::win;

CCaxaAddInDlg::~CCaxaAddInDlg() { DestroyWindow(); }

bool CCaxaAddInDlg::Create() {
  // A second Create while the window exists fails and leaves the existing window in place.
  if (m_window) return false;
  m_window = pw::OwnedWindow([this](pw::HWND w, pw::UINT message, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (message == InsertPartMessage) return OnInsertPartMessage(wp, lp);
    return pw::defaultWindowProc(w, message, wp, lp);
  });
  if (!m_window) return false;
  // The property is set only once the window exists, because the window is found by this property.
  pw::setProperty(m_window.get(), kCaxaWindowProperty, kCaxaWindowPropertyValue);
  return true;
}

void CCaxaAddInDlg::DestroyWindow() { m_window.reset(); }

pw::LRESULT CCaxaAddInDlg::OnInsertPartMessage(pw::WPARAM, pw::LPARAM) {
  HandleInsertPartMessage();
  return 0;
}

int RunCaxaInsert(const char* customBomPath, const char* userSetPath, const wchar_t* const* choice,
                  const std::wstring& downloadedFile) {
  CDownLoadPartProcess process;
  process.SetDownloadedFile(downloadedFile);
  // Opening on its own reports its own result (0 opened, 1, 6), so that a
  // part that opened is not taken for one that did not.
  if (!choice || !*choice) return process.OpenDownloadedPart(customBomPath, userSetPath);
  return process.InsertDownloadedPart(customBomPath, userSetPath);
}

int HandleInsertPartMessage() {
  addincore::InsertSteps steps;
  // CAXA's documents are not listed: the part goes into the active scene.
  steps.listTargets = [](std::vector<std::wstring>& targets) {
    // Because one target is always listed, the insert-option dialog always asks; a null choice
    // from it still opens the part on its own.
    targets.assign(1, kActiveAssemblyTarget);
    return 0;
  };
  steps.runInsertion = [](const addincore::InsertContext& context, const std::wstring* choice) {
    const wchar_t* name = choice ? choice->c_str() : nullptr;
    // name lives in this lambda's frame, so &name stays valid for the synchronous call; with no
    // job, the download file is an empty string.
    return RunCaxaInsert(context.customBomPath, context.userSetPath, choice ? &name : nullptr,
                         context.job ? context.job->DownPath : std::wstring());
  };
  return addincore::HandleInsertPartMessage(addincore::AddinProfileOf(clientcfg::kCadCAXA), steps);
}

}  // namespace caxaplug
