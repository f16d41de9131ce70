// The simulated AutoCAD's editor and application side: system variables,
// coordinate systems, selection sets, dragging, jigs, the command line, the
// document manager and document locks, the main window and the automation
// object.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/acad/acad_core.h"
#include "platform/cad/acad/acdb.h"
#include "platform/com/unknown.h"

// ---- system variables ----------------------------------------------------------
// RTNORM, or RTERROR for an unknown name, a read-only variable or a value of
// another type. A text value is a new string that the caller frees with
// acutDelString.
SIMACAD_API int acedGetVar(const ACHAR* name, resbuf* result);
SIMACAD_API int acedSetVar(const ACHAR* name, const resbuf* value);
SIMACAD_API void acutDelString(ACHAR*& text);

// ---- coordinate systems ------------------------------------------------------------
// Converts a point between coordinate systems given as RTSHORT result
// buffers: 0 the world system, 1 the user system.
SIMACAD_API int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int displacement,
                          ads_point result);

// ---- selection sets and entity names ---------------------------------------------
// With no entity: a new empty set in `result`. With an entity and no set: a
// new set holding it. With both: the entity is added to the set.
SIMACAD_API int acedSSAdd(const ads_name entity, const ads_name set, ads_name result);
SIMACAD_API int acedSSFree(const ads_name set);
SIMACAD_API int acedSSLength(const ads_name set, int32_t* length);
SIMACAD_API int acedSSName(const ads_name set, int32_t index, ads_name entity);
// Mode 1 draws the entity (or every member of a set) again, mode 2 blanks it.
SIMACAD_API int acedRedraw(const ads_name name, int mode);
// Transforms every member of the set by the matrix.
SIMACAD_API int acedXformSS(const ads_name set, ads_matrix matrix);

// Drags a selection set: for each cursor position of the scripted answer the
// callback gets the point (user coordinates) and a matrix to fill; the
// result is RTNORM with the picked point, RTNONE for an empty answer or
// RTCAN for a cancel.
using DragCallback = int (*)(ads_point point, ads_matrix matrix);
SIMACAD_API int acedDragGen(const ads_name set, const ACHAR* prompt, int cursor, DragCallback callback,
                            ads_point result);

// ---- command line and display -------------------------------------------------------
SIMACAD_API int acutPrintf(const ACHAR* format, ...);
SIMACAD_API void acedPostCommandPrompt();
SIMACAD_API int acedUpdateDisplay();
SIMACAD_API int acedPostCommand(const ACHAR* command);
// Enters model space through a viewport of the current paper-space layout:
// RTNORM, or RTERROR while the model tab is current.
SIMACAD_API int acedMspace();

// ---- jigs -------------------------------------------------------------------------------
class SIMACAD_API AcEdJig : public AcRxObject {
 public:
  enum DragStatus {
    kNormal = 0,
    kCancel = -4,
    kNull = -5,
    kNoChange = -6,
  };
  enum UserInputControls {
    kNullResponseAccepted = 0x02,
    kNoZeroResponseAccepted = 0x20,
    kNoNegativeResponseAccepted = 0x40,
    kAccept3dCoordinates = 0x80,
  };
  AcEdJig() = default;
  ~AcEdJig() override = default;
  // Runs the drag with the next scripted answer: each cursor position is
  // sampled, and the entity updated when sampling reports a change; a pick
  // samples the picked point and ends with kNormal. An empty answer ends with
  // kNull when null responses are accepted and is ignored otherwise; a cancel
  // ends with kCancel.
  DragStatus drag();
  void setDispPrompt(const ACHAR* prompt);
  const std::wstring& dispPrompt() const { return prompt_; }
  void setUserInputControls(UserInputControls controls) { controls_ = static_cast<int>(controls); }
  int userInputControls() const { return controls_; }
  // The cursor's current point, in world coordinates; without
  // kAccept3dCoordinates the point lies on the XY plane.
  DragStatus acquirePoint(AcGePoint3d& point);

  virtual DragStatus sampler() = 0;
  virtual bool update() = 0;
  virtual AcDbEntity* entity() const = 0;

 private:
  std::wstring prompt_;
  int controls_ = 0;
  AcGePoint3d cursor_;
};

// ---- documents ------------------------------------------------------------------------
class SIMACAD_API AcApDocument {
 public:
  AcApDocument(std::wstring fileName, std::unique_ptr<AcDbDatabase> db, std::wstring templateName);
  ~AcApDocument();
  AcDbDatabase* database() const { return db_.get(); }
  const std::wstring& fileName() const { return fileName_; }
  const std::wstring& templateName() const { return template_; }
  int lockCount() const { return locks_; }
  void simLock() { ++locks_; }
  void simUnlock() { --locks_; }

 private:
  std::wstring fileName_;
  std::unique_ptr<AcDbDatabase> db_;
  std::wstring template_;
  int locks_ = 0;
};

class SIMACAD_API AcApDocManager {
 public:
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const { return curDocument(); }
  int documentCount() const;
  // Whether a new document can be made now.
  bool isApplicationContext() const;
  // Makes a new document from a template and makes it current.
  Acad::ErrorStatus appContextNewDocument(const ACHAR* templateName);
  Acad::ErrorStatus lockDocument(AcApDocument* document);
  Acad::ErrorStatus unlockDocument(AcApDocument* document);
  // Draws the current document's pending graphics.
  void flushGraphics();
  // The module whose resources dialogs are loaded from.
  void pushResourceHandle(void* module);
  void popResourceHandle();
  void* currentResourceHandle() const;
};

SIMACAD_API AcApDocManager* acDocManagerPtr();

// Locks the current document for the length of a scope.
class SIMACAD_API AcAxDocLock {
 public:
  AcAxDocLock();
  ~AcAxDocLock();
  AcAxDocLock(const AcAxDocLock&) = delete;
  AcAxDocLock& operator=(const AcAxDocLock&) = delete;
  Acad::ErrorStatus lockStatus() const { return status_; }

 private:
  AcApDocument* document_ = nullptr;
  Acad::ErrorStatus status_ = Acad::eNoDocument;
};

// ---- windows ----------------------------------------------------------------------------
// AutoCAD's main window and the drawing view, as far as the add-in moves them.
class SIMACAD_API AcadWindow {
 public:
  explicit AcadWindow(std::string name) : name_(std::move(name)) {}
  void SetForegroundWindow();
  void SetFocus();
  void UpdateWindow();

 private:
  std::string name_;
};
SIMACAD_API AcadWindow* adsw_acadMainWnd();
SIMACAD_API AcadWindow* acedGetAcadDwgView();

// ---- automation ---------------------------------------------------------------------------
struct IAcadDocument : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::guid("D5C2CB9A-6BDE-4E5C-A5D3-3A1C8E0E8F21");
  // Runs the text as if typed on the command line.
  virtual platform::com::HRESULT SendCommand(const wchar_t* command) = 0;

 protected:
  ~IAcadDocument() = default;
};

struct IAcadApplication : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::guid("84F323FC-C179-4704-87E7-E3D576C2599E");
  // S_OK and the active document, or E_FAIL without one.
  virtual platform::com::HRESULT get_ActiveDocument(IAcadDocument** document) = 0;

 protected:
  ~IAcadApplication() = default;
};

// The application's automation object with a new reference, or null when
// AutoCAD offers none.
SIMACAD_API platform::com::IDispatch* AcadGetIDispatch(bool addRef);
