/*
 * Keeps one module-wide hidden window that receives InsertPartMessage. StartAddin opens an NX
 * session, replaces any earlier window with a new one tagged by a property, then ends the session.
 * Each InsertPartMessage opens a session of its own and plugs part listing and insertion into
 * addincore's generic insert handler. It returns 0 unless the job could not be loaded.
 */
#include "cad/nxplug/hide_dlg.h"

#include <memory>

#include "cad/addincore/addin_insert.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/nxplug/lib_part_insert.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/nx/nx_open.h"

namespace nxplug {

namespace pw = platform::win;
namespace pb = platform::base;

namespace {
// The module's dialog, made by a start and kept for the whole NX run.
CHideDlg* g_hideDlg = nullptr;
}  // namespace

CHideDlg* HiddenDialog() { return g_hideDlg; }

bool CHideDlg::Create() {
  // A second Create on the same object returns false and keeps the existing window.
  if (m_window) return false;
  m_window = pw::OwnedWindow([this](pw::HWND w, pw::UINT message, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    // Only InsertPartMessage is handled here; every other message goes to the default procedure.
    if (message == InsertPartMessage) return OnInsertPartMessage(wp, lp);
    return pw::defaultWindowProc(w, message, wp, lp);
  });
  return m_window && OnInitDialog();
}

bool CHideDlg::OnInitDialog() {
  pw::setProperty(m_window.get(), kNxWindowProperty, kNxWindowPropertyValue);
  return true;
}

void StartAddin() {
  if (UF_initialize() != 0) return;
  // Deleting the old dialog destroys its window through the destructor.
  delete g_hideDlg;
  g_hideDlg = new CHideDlg();
  // The result of Create is ignored, so g_hideDlg is non-null even when no window could be made.
  g_hideDlg->Create();
  UF_terminate();
}

int ListInsertTargets(std::vector<std::wstring>& targets) {
  const int n = UF_PART_ask_num_parts();
  // The loop takes at most 260 parts, whatever NX reports.
  for (int i = 0; i < n && i < 260; ++i) {
    char name[kNxMaxFileSpec + 1] = {};
    UF_PART_ask_part_name(UF_PART_ask_nth_part(i), name);
    const std::wstring full = pb::gbkToWide(name);
    targets.push_back(pb::fileNameOf(full));
  }
  return 0;
}

int ActivateInsertTarget(const std::wstring& choice) {
  UF_PART_set_display_part(UF_PART_ask_part_tag(pb::wideToGbk(choice).c_str()));
  return 0;
}

int RunInsertion(const std::wstring* choice, const char* userSetPath, const char* customBomPath) {
  // The two callees take the same paths in opposite orders.
  if (!choice) return OpenLibPart(userSetPath, customBomPath);
  ActivateInsertTarget(*choice);
  return InsertLibPart(customBomPath, userSetPath);
}

pw::LRESULT CHideDlg::OnInsertPartMessage(pw::WPARAM, pw::LPARAM) {
  // The handling talks to NX only inside a session of its own: the start's
  // session ended when ufsta returned.
  if (UF_initialize() != 0) {
    pb::trace(L"InsertPartMessage: no NX session; nothing is inserted");
    return 0;
  }
  addincore::InsertSteps steps;
  steps.listTargets = ListInsertTargets;
  steps.runInsertion = [](const addincore::InsertContext& context, const std::wstring* choice) {
    return RunInsertion(choice, context.userSetPath, context.customBomPath);
  };
  const int result = addincore::HandleInsertPartMessage(addincore::AddinProfileOf(clientcfg::kCadUG), steps);
  pb::tracef("InsertPartMessage: insertion result %d", result);
  UF_terminate();
  // The sender learns only that the job could not be loaded.
  return result == addincore::kJobNotLoaded ? addincore::kJobNotLoaded : 0;
}

}  // namespace nxplug
