/*
 * Simulates the editor side of the CAD host on top of the shared simulator state returned by
 * state(): system variables, point transforms between world and user coordinates, selection sets,
 * dragging and jigs, printed output, documents and their locks, windows and automation objects.
 * Scripted input arrives through that state. Queued point answers drive acedDragGen and
 * AcEdJig::drag, one-shot getVarActions run before a variable is read, and acadsim::call lets a
 * script fail a call. Most calls report themselves through acadsim::note or acadsim::call.
 * Selection sets live in a map keyed by a growing handle counter, and the second slot of a name
 * tells a set from an entity.
 */
#include "platform/cad/acad/aced.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>

#include "platform/cad/acad/sim_state.h"

using acadsim::detail::narrow;
using acadsim::detail::state;
using acadsim::detail::upper;

namespace {

// Logs the call; true when a scripted failure answers it.
bool failedEditorCall(std::string_view name, nlohmann::json arguments = nlohmann::json::object()) {
  return !acadsim::call(name, std::move(arguments));
}

// TILEMODE follows the current layout of the current document.
bool tileMode(short& value) {
  // With no working database this gives false, so acedGetVar answers RTERROR. The match goes
  // through upper, so a layout named "model" or "Model" gives 1 and any other name gives 0.
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return false;
  value = upper(db->simCurrentLayout()) == L"MODEL" ? 1 : 0;
  return true;
}

}  // namespace

// ---- system variables -------------------------------------------------------------

int acedGetVar(const ACHAR* name, resbuf* result) {
  if (!name || !result) return RTERROR;
  // Names are matched in upper case, so "tilemode" and "TILEMODE" find the same entry in
  // getVarActions and sysVars.
  std::wstring key = upper(name);
  auto& s = state();
  if (auto action = s.getVarActions.find(key); action != s.getVarActions.end()) {
    // The action is moved out and erased before it runs, so it fires once. It may change sysVars
    // or queue a new action for the same name before the value is read below.
    auto run = std::move(action->second);
    s.getVarActions.erase(action);
    run();
  }
  // The scripted failure is checked only after the pending action has run, so the action still
  // fires on a read that fails.
  if (failedEditorCall("acedGetVar", {{"name", narrow(key)}})) return RTERROR;
  // Only one buffer is filled; rbnext is cleared so the caller finds no chain to follow.
  result->rbnext = nullptr;
  // TILEMODE is not stored in sysVars; it is derived on every read from the working database's
  // current layout.
  if (key == L"TILEMODE") {
    short v = 0;
    if (!tileMode(v)) return RTERROR;
    result->restype = RTSHORT;
    result->resval.rint = v;
    return RTNORM;
  }
  auto it = s.sysVars.find(key);
  if (it == s.sysVars.end()) return RTERROR;
  const auto& v = it->second;
  // The stored type is copied as is; any type other than RTSHORT, RTREAL or RTSTR is read as a 3D
  // point.
  result->restype = v.type;
  switch (v.type) {
    case RTSHORT: result->resval.rint = v.shortValue; break;
    case RTREAL: result->resval.rreal = v.realValue; break;
    case RTSTR: {
      // The copy holds size + 1 characters, terminator included, and comes from malloc so that
      // acutDelString's free releases it.
      auto* text = static_cast<ACHAR*>(std::malloc((v.text.size() + 1) * sizeof(ACHAR)));
      std::wmemcpy(text, v.text.c_str(), v.text.size() + 1);
      result->resval.rstring = text;
      break;
    }
    default:
      result->resval.rpoint[0] = v.pointValue.x;
      result->resval.rpoint[1] = v.pointValue.y;
      result->resval.rpoint[2] = v.pointValue.z;
      break;
  }
  return RTNORM;
}

int acedSetVar(const ACHAR* name, const resbuf* value) {
  if (!name || !value) return RTERROR;
  std::wstring key = upper(name);
  // Only short values appear in the logged arguments; values of any other type are logged as null.
  nlohmann::json shown = value->restype == RTSHORT ? nlohmann::json(value->resval.rint) : nlohmann::json();
  if (failedEditorCall("acedSetVar", {{"name", narrow(key)}, {"value", shown}})) return RTERROR;
  auto& s = state();
  // Setting TILEMODE switches layouts instead of storing a value. 1 makes "Model" current; any
  // other number picks the first layout whose upper-cased name is not MODEL, so layouts {Model,
  // Layout1, Layout2} give Layout1.
  if (key == L"TILEMODE") {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || value->restype != RTSHORT) return RTERROR;
    if (value->resval.rint == 1) {
      db->simSetCurrentLayout(L"Model");
    } else {
      auto& layouts = db->simLayouts();
      auto paper = std::find_if(layouts.begin(), layouts.end(), [](const std::wstring& l) { return upper(l) != L"MODEL"; });
      // With no paper layout the switch is refused and the current layout stays as it was.
      if (paper == layouts.end()) return RTERROR;
      db->simSetCurrentLayout(*paper);
    }
    return RTNORM;
  }
  auto it = s.sysVars.find(key);
  // The buffer's restype must equal the stored type, with no conversion: an RTREAL buffer for an
  // RTSHORT variable gives RTERROR.
  if (it == s.sysVars.end() || it->second.readOnly || it->second.type != value->restype) return RTERROR;
  auto& v = it->second;
  switch (v.type) {
    case RTSHORT: v.shortValue = value->resval.rint; break;
    case RTREAL: v.realValue = value->resval.rreal; break;
    // A null string is stored as empty text.
    case RTSTR: v.text = value->resval.rstring ? value->resval.rstring : L""; break;
    default: v.pointValue = {value->resval.rpoint[0], value->resval.rpoint[1], value->resval.rpoint[2]}; break;
  }
  return RTNORM;
}

void acutDelString(ACHAR*& text) {
  // Pairs with the malloc in acedGetVar. The caller's pointer is cleared, so a second call frees
  // null.
  std::free(text);
  text = nullptr;
}

// ---- coordinate systems ------------------------------------------------------------------

int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int displacement, ads_point result) {
  acadsim::note("acedTrans");
  // Only two codes are known, 0 world and 1 user. Any other code, or a buffer that is not RTSHORT,
  // gives RTERROR.
  if (!from || !to || from->restype != RTSHORT || to->restype != RTSHORT) return RTERROR;
  auto system = [](short code) -> int { return code == 0 || code == 1 ? code : -1; };
  int a = system(from->resval.rint), b = system(to->resval.rint);
  if (a < 0 || b < 0) return RTERROR;
  // A default matrix is the identity, so world-to-world and user-to-user return the point
  // unchanged.
  AcGeMatrix3d m;
  if (a == 1 && b == 0) m = state().ucsToWcs;
  if (a == 0 && b == 1) m = state().ucsToWcs.inverse();
  // For a displacement the translation column is zeroed, so only rotation and scale apply. With a
  // user origin moved to (10,0,0) and no rotation, the point (1,0,0) maps to (11,0,0) in world
  // coordinates, but the displacement (1,0,0) stays (1,0,0).
  if (displacement) m.entry[0][3] = m.entry[1][3] = m.entry[2][3] = 0;
  AcGePoint3d p(point[0], point[1], point[2]);
  p.transformBy(m);
  result[0] = p.x;
  result[1] = p.y;
  result[2] = p.z;
  return RTNORM;
}

// ---- selection sets ---------------------------------------------------------------------------
// An entity name is {object id, 0}; a selection-set name is {handle, 1}.

namespace {

// Returns the live member vector for a name whose second slot is 1 and whose handle is still in
// the map, otherwise null. The pointer refers into the map, and acedSSFree erasing the set
// invalidates it.
std::vector<AcDbObjectId>* setOf(const ads_name name) {
  if (!name || name[1] != 1) return nullptr;
  auto it = state().selectionSets.find(name[0]);
  return it == state().selectionSets.end() ? nullptr : &it->second;
}

// No array at all, or both slots zero, stands for an absent name.
bool isNullName(const ads_name name) { return !name || (name[0] == 0 && name[1] == 0); }

// A set name yields a copy of its members. Any other name is resolved as one entity through
// acdbGetObjectId, and a name that cannot be resolved gives an empty list.
std::vector<AcDbObjectId> membersOf(const ads_name name) {
  if (auto* set = setOf(name)) return *set;
  AcDbObjectId id;
  if (name && acdbGetObjectId(id, name) == Acad::eOk) return {id};
  return {};
}

}  // namespace

int acedSSAdd(const ads_name entity, const ads_name set, ads_name result) {
  acadsim::note("acedSSAdd");
  auto& s = state();
  AcDbObjectId id;
  bool hasEntity = !isNullName(entity);
  // An entity name that cannot be resolved fails the whole call before any set is made.
  if (hasEntity && acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  if (isNullName(set)) {
    // Handles come from a counter that only grows, so a new set never takes the handle of a freed
    // one.
    int64_t handle = s.nextSelectionSet++;
    s.selectionSets[handle] = {};
    if (hasEntity) s.selectionSets[handle].push_back(id);
    result[0] = handle;
    result[1] = 1;
    return RTNORM;
  }
  auto* members = setOf(set);
  if (!members) return RTERROR;
  // An entity already in the set is not added again, so members stay unique.
  if (hasEntity && std::find(members->begin(), members->end(), id) == members->end()) members->push_back(id);
  result[0] = set[0];
  result[1] = 1;
  return RTNORM;
}

int acedSSFree(const ads_name set) {
  acadsim::note("acedSSFree");
  // Freeing an unknown or already-freed set gives RTERROR.
  if (!setOf(set)) return RTERROR;
  state().selectionSets.erase(set[0]);
  return RTNORM;
}

int acedSSLength(const ads_name set, int32_t* length) {
  auto* members = setOf(set);
  if (!members || !length) return RTERROR;
  *length = static_cast<int32_t>(members->size());
  return RTNORM;
}

int acedSSName(const ads_name set, int32_t index, ads_name entity) {
  auto* members = setOf(set);
  // The index must lie in [0, size): a set of 3 accepts 0 to 2.
  if (!members || index < 0 || static_cast<size_t>(index) >= members->size()) return RTERROR;
  // The entity name is rebuilt as {object id value, 0}, the form that membersOf and
  // acdbGetObjectId accept.
  entity[0] = static_cast<int64_t>((*members)[static_cast<size_t>(index)].value());
  entity[1] = 0;
  return RTNORM;
}

int acedRedraw(const ads_name name, int mode) {
  acadsim::note("acedRedraw", {{"mode", mode}});
  auto& blanked = state().blanked;
  // blanked holds id values with no duplicates. Mode 2 adds an id only when it is absent and mode
  // 1 removes it; any other mode changes nothing and still returns RTNORM.
  for (const auto& id : membersOf(name)) {
    auto it = std::find(blanked.begin(), blanked.end(), id.value());
    if (mode == 2 && it == blanked.end()) blanked.push_back(id.value());
    if (mode == 1 && it != blanked.end()) blanked.erase(it);
  }
  return RTNORM;
}

int acedXformSS(const ads_name set, ads_matrix matrix) {
  acadsim::note("acedXformSS");
  auto* members = setOf(set);
  if (!members) return RTERROR;
  AcGeMatrix3d m;
  // The whole 4x4 matrix is copied, translation column included.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.entry[i][j] = matrix[i][j];
  for (const auto& id : *members) {
    AcDbEntity* e = nullptr;
    // The loop stops at the first member that cannot be opened for write; members before it stay
    // transformed.
    if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    e->transformBy(m);
    e->close();
  }
  return RTNORM;
}

int acedDragGen(const ads_name set, const ACHAR* prompt, int cursor, DragCallback callback, ads_point result) {
  acadsim::note("acedDragGen", {{"cursor", cursor}, {"prompt", narrow(prompt ? prompt : L"")}});
  auto& s = state();
  // The prompt is recorded before the set is checked, so it is recorded even when the call fails
  // with RTERROR.
  s.prompts.push_back(prompt ? prompt : L"");
  if (!setOf(set)) return RTERROR;
  // The hook runs before the queue is read, so it can push the answer this call consumes.
  if (s.pointPromptHook) s.pointPromptHook();
  // With no queued answer the drag ends as a cancel.
  if (s.pointAnswers.empty()) return RTCAN;
  acadsim::PointAnswer answer = s.pointAnswers.front();
  s.pointAnswers.pop_front();
  auto preview = [&](const AcGePoint3d& p) {
    if (!callback) return;
    ads_point pt = {p.x, p.y, p.z};
    ads_matrix m;
    // Each callback starts from a fresh identity, not from the previous sample's matrix. A
    // callback that fills only the translation column therefore describes a move from the starting
    // position.
    AcGeMatrix3d start;  // the identity, bottom row included
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = start.entry[i][j];
    callback(pt, m);
    AcGeMatrix3d shown;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) shown.entry[i][j] = m[i][j];
    // Whatever the callback left in the matrix is recorded; its return value is ignored.
    s.dragPreviews.push_back(shown);
    acadsim::note("drag preview", {{"translation", {shown.entry[0][3], shown.entry[1][3], shown.entry[2][3]}}});
  };
  // Intermediate moves are previewed first, and a pick previews its point once more as the last
  // sample.
  for (const auto& p : answer.moves) preview(p);
  switch (answer.kind) {
    case acadsim::PointAnswer::Kind::Pick:
      preview(answer.point);
      result[0] = answer.point.x;
      result[1] = answer.point.y;
      result[2] = answer.point.z;
      return RTNORM;
    case acadsim::PointAnswer::Kind::Empty:
      return RTNONE;
    case acadsim::PointAnswer::Kind::Cancel:
      break;
  }
  return RTCAN;
}

// ---- command line and display -----------------------------------------------------------------

int acutPrintf(const ACHAR* format, ...) {
  if (!format) return 0;
  // A negative result from vswprintf means the text did not fit, so the buffer grows fourfold and
  // is tried again. Sizes run 512, 2048, … up to 2097152; a failure once the size exceeds 1 << 20
  // returns -1.
  std::vector<wchar_t> buf(512);
  for (;;) {
    va_list args;
    // va_start and va_end run on every pass because a va_list that vswprintf has consumed cannot
    // be used again.
    va_start(args, format);
    int n = std::vswprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    if (n >= 0) {
      // Output builds up in state().printed; the returned count excludes the terminating null.
      state().printed.append(buf.data(), static_cast<size_t>(n));
      return n;
    }
    if (buf.size() > (1u << 20)) return -1;
    buf.resize(buf.size() * 4);
  }
}

void acedPostCommandPrompt() { acadsim::note("acedPostCommandPrompt"); }

int acedUpdateDisplay() {
  acadsim::note("acedUpdateDisplay");
  return RTNORM;
}

int acedPostCommand(const ACHAR* command) {
  acadsim::note("acedPostCommand", {{"command", narrow(command ? command : L"")}});
  return RTNORM;
}

int acedMspace() {
  if (failedEditorCall("acedMspace")) return RTERROR;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  // Model space is entered from a paper layout only, so the call fails with the model layout
  // current or with no database.
  if (!db || upper(db->simCurrentLayout()) == L"MODEL") return RTERROR;
  db->simSetModelSpaceViewport(true);
  return RTNORM;
}

// ---- jigs ----------------------------------------------------------------------------------------

void AcEdJig::setDispPrompt(const ACHAR* prompt) { prompt_ = prompt ? prompt : L""; }

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
  // Returns the last sampled cursor. Its z is flattened to 0 unless kAccept3dCoordinates is set.
  point = cursor_;
  if (!(controls_ & kAccept3dCoordinates)) point.z = 0;
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::drag() {
  acadsim::note("AcEdJig::drag", {{"prompt", narrow(prompt_)}});
  auto& s = state();
  s.prompts.push_back(prompt_);
  if (s.pointPromptHook) s.pointPromptHook();
  // The loop repeats only after a refused empty answer. It then takes the next queued answer, and
  // an exhausted queue gives kCancel.
  for (;;) {
    if (s.pointAnswers.empty()) return kCancel;
    acadsim::PointAnswer answer = s.pointAnswers.front();
    s.pointAnswers.pop_front();
    auto sample = [this](const AcGePoint3d& p) {
      cursor_ = p;
      DragStatus st = sampler();
      acadsim::note("jig sample", {{"status", static_cast<int>(st)}});
      // update runs only after a kNormal sample, so kNoChange or any other status leaves the
      // entity alone; update's result is ignored.
      if (st == kNormal) update();
    };
    for (const auto& p : answer.moves) sample(p);
    switch (answer.kind) {
      case acadsim::PointAnswer::Kind::Pick:
        sample(answer.point);
        return kNormal;
      case acadsim::PointAnswer::Kind::Empty:
        if (controls_ & kNullResponseAccepted) return kNull;
        acadsim::note("jig empty answer refused");
        continue;
      case acadsim::PointAnswer::Kind::Cancel:
        return kCancel;
    }
  }
}

// ---- documents -------------------------------------------------------------------------------------

AcApDocument::AcApDocument(std::wstring fileName, std::unique_ptr<AcDbDatabase> db, std::wstring templateName)
    : fileName_(std::move(fileName)), db_(std::move(db)), template_(std::move(templateName)) {}

AcApDocument::~AcApDocument() = default;

AcApDocument* AcApDocManager::curDocument() const { return state().current; }
int AcApDocManager::documentCount() const { return static_cast<int>(state().documents.size()); }

bool AcApDocManager::isApplicationContext() const {
  acadsim::note("AcApDocManager::isApplicationContext");
  return state().canCreateDocument;
}

Acad::ErrorStatus AcApDocManager::appContextNewDocument(const ACHAR* templateName) {
  auto& s = state();
  int status = 0;
  // A scripted failure returns whatever status the script supplied. Without one, the call is still
  // refused with eNotApplicable while canCreateDocument is false.
  if (!acadsim::call("AcApDocManager::appContextNewDocument",
                     {{"template", narrow(templateName ? templateName : L"")}}, &status))
    return static_cast<Acad::ErrorStatus>(status);
  if (!s.canCreateDocument) return Acad::eNotApplicable;
  // documentsMade is incremented before use, so the first document is Drawing1.dwg and the next
  // Drawing2.dwg.
  std::wstring name = L"Drawing" + std::to_wstring(++s.documentsMade) + L".dwg";
  s.documents.push_back(
      std::make_unique<AcApDocument>(name, std::make_unique<AcDbDatabase>(true), templateName ? templateName : L""));
  // documents owns the new document through unique_ptr; current only points at it.
  s.current = s.documents.back().get();
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* document) {
  if (!document) return Acad::eNoDocument;
  acadsim::note("AcApDocManager::lockDocument");
  // Locks are counted, so nested locks need matching unlocks.
  document->simLock();
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* document) {
  // Unlocking a document with no locks fails, so the count never drops below zero.
  if (!document || document->lockCount() <= 0) return Acad::eNotApplicable;
  acadsim::note("AcApDocManager::unlockDocument");
  document->simUnlock();
  return Acad::eOk;
}

void AcApDocManager::flushGraphics() { acadsim::note("AcApDocManager::flushGraphics"); }

void AcApDocManager::pushResourceHandle(void* module) {
  acadsim::note("AcApDocManager::pushResourceHandle");
  state().resourceStack.push_back(module);
}

void AcApDocManager::popResourceHandle() {
  acadsim::note("AcApDocManager::popResourceHandle");
  // Popping an empty stack is ignored.
  if (!state().resourceStack.empty()) state().resourceStack.pop_back();
}

void* AcApDocManager::currentResourceHandle() const {
  return state().resourceStack.empty() ? nullptr : state().resourceStack.back();
}

AcApDocManager* acDocManagerPtr() {
  // A function-local static gives every caller the same manager, built on first use.
  static AcApDocManager manager;
  return &manager;
}

AcAxDocLock::AcAxDocLock() : document_(acDocManagerPtr()->curDocument()) {
  status_ = acDocManagerPtr()->lockDocument(document_);
  // On failure document_ is cleared, so the destructor unlocks nothing.
  if (status_ != Acad::eOk) document_ = nullptr;
}

AcAxDocLock::~AcAxDocLock() {
  // The document may have been closed meanwhile.
  for (const auto& d : state().documents)
    if (d.get() == document_) acDocManagerPtr()->unlockDocument(document_);
}

// ---- windows --------------------------------------------------------------------------------------------

void AcadWindow::SetForegroundWindow() { acadsim::note(name_ + "::SetForegroundWindow"); }
void AcadWindow::SetFocus() { acadsim::note(name_ + "::SetFocus"); }
void AcadWindow::UpdateWindow() { acadsim::note(name_ + "::UpdateWindow"); }

AcadWindow* adsw_acadMainWnd() {
  static AcadWindow window("MainWindow");
  return &window;
}

AcadWindow* acedGetAcadDwgView() {
  static AcadWindow window("DrawingView");
  return &window;
}

// ---- automation -------------------------------------------------------------------------------------------

namespace {

using platform::com::HRESULT;

class AutomationDocument : public platform::com::Object<IAcadDocument> {
 public:
  HRESULT SendCommand(const wchar_t* command) override {
    std::wstring text = command ? command : L"";
    acadsim::note("SendCommand", {{"command", narrow(text)}});
    auto& s = state();
    // Without a current document the command is refused, neither recorded nor passed to
    // commandHandler.
    if (!s.current) return platform::com::E_FAIL;
    s.commands.push_back(text);
    // The handler runs inside SendCommand, after the text is recorded.
    if (s.commandHandler) s.commandHandler(text);
    return platform::com::S_OK;
  }
};

class AutomationApplication : public platform::com::Object<platform::com::IDispatch, IAcadApplication> {
 public:
  // The application reports no type information and refuses every late-bound call, so only its
  // vtable interfaces work.
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (count) *count = 0;
    return platform::com::S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, platform::com::LCID, void**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetIDsOfNames(const platform::com::IID&, wchar_t**, uint32_t, platform::com::LCID,
                        platform::com::DISPID*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT Invoke(platform::com::DISPID, const platform::com::IID&, platform::com::LCID, uint16_t,
                 platform::com::DISPPARAMS*, platform::com::VARIANT*, platform::com::EXCEPINFO*,
                 uint32_t*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT get_ActiveDocument(IAcadDocument** document) override {
    if (!document) return platform::com::E_POINTER;
    *document = nullptr;
    if (!state().current) return platform::com::E_FAIL;
    // Each call makes a new document object; detach hands its reference to the caller, who
    // releases it.
    auto doc = platform::com::make<AutomationDocument>();
    *document = doc.detach();
    return platform::com::S_OK;
  }
};

}  // namespace

platform::com::IDispatch* AcadGetIDispatch(bool addRef) {
  // A scripted failure returns null before the object is made or referenced.
  if (failedEditorCall("AcadGetIDispatch")) return nullptr;
  // One application object lives for the rest of the program. Without addRef the caller only
  // borrows the pointer and must not release it.
  static platform::com::ComPtr<AutomationApplication> app = platform::com::make<AutomationApplication>();
  platform::com::IDispatch* d = app.get();
  if (addRef) d->AddRef();
  return d;
}
