// Control of the simulated AutoCAD, for tests, the host program and the demo:
// its starting state, the scripted user's answers to point input, scripted
// failures of single calls, and what happened (call log, printed text,
// misuses of the object protocol, the drawing's state as JSON).
#pragma once
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/cad/acad/acad_core.h"
#include "platform/cad/acad/acge.h"
#include "platform/cad/framework/simulation.h"

namespace acadsim {

// A fresh AutoCAD: one document "Drawing1.dwg" on a default drawing, the
// world coordinate system as the user one, default system variables, and
// nothing scripted or recorded (the call log and failures cleared too).
SIMACAD_API void reset();
// Closes every document (AutoCAD with no drawing open).
SIMACAD_API void closeAllDocuments();
// Whether the document manager may make a new document now (default yes).
SIMACAD_API void setCanCreateDocument(bool can);
// Takes the layout manager away from the host application services, or
// gives it back.
SIMACAD_API void setLayoutManagerAvailable(bool available);
// The user coordinate system, as the matrix that takes user coordinates to
// world coordinates.
SIMACAD_API void setUcs(const AcGeMatrix3d& ucsToWcs);

// ---- the scripted user's point input ---------------------------------------
// One answer to a point prompt (acedDragGen or a jig): the cursor passes the
// moves in order, then the user picks the point, presses Enter without a
// point (an empty answer), or cancels. Prompts without a queued answer are
// cancelled, so that a test never waits for a user.
struct PointAnswer {
  enum class Kind { Pick, Empty, Cancel };
  Kind kind = Kind::Cancel;
  AcGePoint3d point;
  std::vector<AcGePoint3d> moves;
  static PointAnswer pick(const AcGePoint3d& p, std::vector<AcGePoint3d> moves = {}) {
    return {Kind::Pick, p, std::move(moves)};
  }
  static PointAnswer empty() { return {Kind::Empty, {}, {}}; }
  static PointAnswer cancel() { return {Kind::Cancel, {}, {}}; }
};
SIMACAD_API void queuePointAnswer(const PointAnswer& answer);
// Runs whenever a point prompt starts, before its answer is played (what
// else the user does while AutoCAD waits for the point).
SIMACAD_API void setPointPromptHook(std::function<void()> hook);
SIMACAD_API size_t pendingPointAnswers();
// The prompts shown for point input, in order.
SIMACAD_API std::vector<std::wstring> prompts();

// ---- the call log and scripted failures ---------------------------------------------
// The simulation of the framework every simulated CAD shares ("acad"): its
// call log, scripted failures (the n-th call of an operation fails; a number
// as the failure's error is the status or result code the call returns) and
// state. Its model state is what stateJson() shows; a seed's model may hold
//   {"variables": {"DYNMODE": 0, ...}, "canCreateDocument": false,
//    "layoutManager": false, "closeDocuments": true, "ucsOrigin": [x, y, z],
//    "pointAnswers": [{"pick": [x, y, z], "moves": [[x, y, z], ...]},
//                     {"empty": true}, {"cancel": true}]}
SIMACAD_API platform::cad::Simulation& simulation();
// Logs a call of the operation; false when a scripted failure answers it,
// with the failure's number (or `fallback`) in *status.
SIMACAD_API bool call(std::string_view operation, nlohmann::json arguments = nlohmann::json::object(),
                      int* status = nullptr, int fallback = Acad::eFailed);
// Logs a call that cannot fail.
SIMACAD_API void note(std::string_view operation, nlohmann::json arguments = nlohmann::json::object());
// Whether the call log holds the operation (with these arguments, when given).
SIMACAD_API bool called(std::string_view operation, const nlohmann::json& arguments = nullptr);

// ---- records ----------------------------------------------------------------------
// Text printed on the command line (acutPrintf), all of it.
SIMACAD_API std::wstring printed();
// Misuses of the object protocol: objects left open, closed twice, changed
// while open for read, deleted while a database owns them.
SIMACAD_API std::vector<std::string> misuses();
SIMACAD_API void recordMisuse(const std::string& what);
// Objects of every database that are still open.
SIMACAD_API std::vector<std::string> openObjects();
// Command lines handed to a document through automation, in order.
SIMACAD_API std::vector<std::wstring> commandsSent();
// Runs each command line handed to a document (after it is recorded). A
// fresh AutoCAD runs them through its own command interpreter
// (standardCommandHandler); a test may put another handler in its place, or
// none.
SIMACAD_API void setCommandHandler(std::function<void(const std::wstring&)> handler);
// AutoCAD's command interpreter for the commands the add-in sends (see
// docs/platform.md): "_layout"/"layout" (n new, _d delete, set), "mspace",
// "model", "-view <name>" and "solprof". One command line may hold several
// commands, each ended by a new line.
SIMACAD_API void standardCommandHandler(const std::wstring& line);

// ---- dialog data ----------------------------------------------------------------------
// What AutoCAD keeps for its dialogs by dialog name (CAdUiDialog's dialog
// data): unsigned values by name, kept in the registry stand-in so that they
// survive a restart of AutoCAD.
SIMACAD_API bool getDialogData(const std::wstring& dialogName, const std::wstring& valueName, uint32_t& value);
SIMACAD_API bool setDialogData(const std::wstring& dialogName, const std::wstring& valueName, uint32_t value);
// The state of every document (entities, blocks, layers, groups, layouts),
// the system variables, printed text, prompts, commands and misuses.
SIMACAD_API nlohmann::json modelJson();

// ---- system variables -------------------------------------------------------------------
SIMACAD_API void setSysVarShort(const std::wstring& name, short value, bool readOnly = false);
SIMACAD_API void setSysVarReal(const std::wstring& name, double value);
SIMACAD_API void setSysVarString(const std::wstring& name, const std::wstring& value);
// Runs before each later acedGetVar of the name (a user who changes a
// variable during a drag).
SIMACAD_API void onNextGetVar(const std::wstring& name, std::function<void()> action);

}  // namespace acadsim
