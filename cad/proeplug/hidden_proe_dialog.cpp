/*
 * Implements the add-in's hidden window. Create builds an owned native window, whose procedure
 * passes InsertPartMessage to OnInsertPartMessage, and a Qt frame that is never shown and only
 * holds the geometry. OnInitDialog places that frame from the stored rectangle, and OnDestroy
 * writes it back. For an insert message, addincore gets two steps: listing the session's
 * assemblies, and running the insertion. The insertion activates a chosen assembly and inserts
 * into it, or opens the part on its own when no choice is given.
 */
#include "cad/proeplug/hidden_proe_dialog.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "cad/addincore/addin_insert.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/trace.h"
#include "platform/cad/proe/protk.h"

namespace proeplug {

namespace pw = platform::win;
namespace pb = platform::base;

std::wstring& ProEVersionText() {
  static std::wstring version;
  return version;
}

// Judges the last three characters as a number: "Wildfire 2.0" gives 2 and is warned, "Wildfire
// 3.0" gives 3 and is not. The exact texts "1.0" and "2.0" are exempt, and a tail that is not a
// number reads as 0 and is warned.
bool VersionNeedsWarning(const std::string& version) {
  // A text that starts with "." is no version text to judge.
  if (version.find('.') == 0) return false;
  const std::string last = version.size() > 3 ? version.substr(version.size() - 3) : version;
  return std::atoi(last.c_str()) < 3 && version != "1.0" && version != "2.0";
}

std::wstring PositionFilePath() {
  std::wstring folder;
  clientcfg::GetCadClientCfgDir(folder);
  return folder + L"\\" + kPositionFile;
}

CHiddenProEDialog::CHiddenProEDialog() = default;

CHiddenProEDialog::~CHiddenProEDialog() { DestroyWindow(); }

bool CHiddenProEDialog::Create() {
  // A second Create keeps the existing window and frame untouched.
  if (m_window) return false;
  // The procedure captures this, which holds because the destructor destroys the window first.
  m_window = pw::OwnedWindow([this](pw::HWND w, pw::UINT message, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (message == InsertPartMessage) return OnInsertPartMessage(wp, lp);
    return pw::defaultWindowProc(w, message, wp, lp);
  });
  if (!m_window) return false;
  // The dialog's top-level window, on the desktop and never shown.
  m_frame = std::make_unique<QWidget>(nullptr, Qt::Dialog);
  m_frame->setWindowTitle(QString::fromStdWString(L"Vantor零件库"));
  OnInitDialog();
  return true;
}

void CHiddenProEDialog::DestroyWindow() {
  if (!m_window) return;
  OnDestroy();
  m_window.reset();
  m_frame.reset();
}

WindowRect CHiddenProEDialog::GetWindowRect() const {
  if (!m_frame) return {};
  const QRect r = m_frame->geometry();
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void CHiddenProEDialog::MoveWindow(const WindowRect& rect) {
  if (m_frame) m_frame->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool CHiddenProEDialog::IsIconic() const { return m_frame && m_frame->isMinimized(); }

void CHiddenProEDialog::Minimize() {
  if (m_frame) m_frame->setWindowState(m_frame->windowState() | Qt::WindowMinimized);
}

void CHiddenProEDialog::OnInitDialog() {
  // The stored rectangle, else the right fifth of the work area.
  WindowRect rect;
  // If no stored rectangle exists, the frame takes the full work-area height from four fifths
  // across. For example, a 1920x1040 area at 0,0 gives 1536,0,1920,1040.
  if (!pb::getProfileStruct(kPositionSection, kPositionKey, &rect, sizeof rect, PositionFilePath())) {
    // Used only when no primary screen is reported.
    QRect area(0, 0, 1024, 768);
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    rect = {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
    rect.left = (4 * rect.right) / 5;
  }
  MoveWindow(rect);

  // Uses the address of a function in this module to find this module's own file, not the host's.
  const std::wstring module = pb::modulePathOf(reinterpret_cast<const void*>(&VersionNeedsWarning));
  m_strModuleFolder = pb::folderOf(module);
  pb::trace(L"___VTR Pro/E__Ready to initialize PartLib ... Version: " + ProEVersionText());
  pb::trace(L"___VTR Pro/E__SetAppDataPath: " + m_strModuleFolder);
}

void CHiddenProEDialog::OnDestroy() {
  // A minimised frame's geometry is not meaningful, so the last stored one stays.
  if (IsIconic()) return;  // a minimised window keeps the stored rectangle
  const WindowRect rect = GetWindowRect();
  pb::writeProfileStruct(kPositionSection, kPositionKey, &rect, sizeof rect, PositionFilePath());
}

pw::LRESULT CHiddenProEDialog::OnInsertPartMessage(pw::WPARAM, pw::LPARAM) {
  addincore::InsertSteps steps;
  steps.listTargets = [this](std::vector<std::wstring>& targets) {
    int count = 0;
    return ListInsertTargets(&count, &targets);
  };
  steps.runInsertion = [this](const addincore::InsertContext& context, const std::wstring* choice) {
    const wchar_t* name = choice ? choice->c_str() : nullptr;
    // With no choice, a null pointer is passed, and RunInsertion then opens the part on its own.
    return RunInsertion(context.customBomPath, context.userSetPath, choice ? &name : nullptr);
  };
  return addincore::HandleInsertPartMessage(addincore::AddinProfileOf(clientcfg::kCadProE), steps);
}

int CHiddenProEDialog::ListInsertTargets(int* count, std::vector<std::wstring>* targets) {
  if (!count || !targets) return 1;
  targets->clear();
  ProMdl* models = nullptr;
  int found = 0;
  // An empty session answers an error and no array: no targets.
  if (ProSessionMdlList(kProTypeAssembly, &models, &found) == kProOk && models) {
    // Stops at 260 names. Null models and names that cannot be read are skipped, so count can be
    // below found.
    for (int i = 0; i < found && targets->size() < 260; ++i) {
      wchar_t name[kProNameSize] = {};
      if (models[i] && ProMdlNameGet(models[i], name) == kProOk) targets->emplace_back(name);
    }
  }
  // Frees whatever array the toolkit handed out, even when the list call reported an error.
  if (models) {
    void* array = models;
    ProArrayFree(&array);
  }
  *count = static_cast<int>(targets->size());
  return 0;
}

int CHiddenProEDialog::ActivateInsertTarget(const wchar_t* const* choice) {
  if (!choice || !*choice) return 1;
  ProMdl model = nullptr;
  if (ProMdlInit(*choice, kProTypeAssembly, &model) != kProOk || !model) return 1;
  ProWindowId window = 0;
  // Fetches the window before display. Only the activation's result decides between 0 and 1.
  ProMdlWindowGet(model, &window);
  ProMdlDisplay(model);
  return ProWindowActivate(window) == kProOk ? 0 : 1;
}

int CHiddenProEDialog::RunInsertion(const char* customBomPath, const char* userSetPath,
                                    const wchar_t* const* choice) {
  if (!choice || !*choice) return OpenLibPart(customBomPath, userSetPath);
  // A failed activation reports that nothing was inserted, instead of inserting into whatever
  // assembly is current.
  if (ActivateInsertTarget(choice) != 0) return addincore::kNothingInserted;
  return InsertLibPart(customBomPath, userSetPath);
}

}  // namespace proeplug
