// The simulated AutoCAD's state, its control by tests and hosts, and its
// JSON picture.
#include <algorithm>
#include <cwctype>
#include <nlohmann/json.hpp>

#include "platform/base/text.h"
#include "platform/cad/acad/sim_state.h"

namespace acadsim::detail {

// A function-local static, so the State is built on first use rather than at an unordered point
// during static initialization.
State& state() {
  static State s;
  return s;
}

std::map<uint64_t, AcDbObject*>& objects() {
  // Never destroyed: databases still alive at exit reach it from their
  // destructors.
  static auto* all = new std::map<uint64_t, AcDbObject*>();
  return *all;
}

// Ids come from a pre-increment of a counter starting at 0x1000, so the first id handed out is
// 0x1001. reset() has no access to this counter, so ids keep growing across tests in one process.
uint64_t nextObjectId() {
  static uint64_t next = 0x1000;
  return ++next;
}

// Upper-cases each wide character on its own with towupper; system variable names and getVar
// actions are keyed through it, so setSysVarShort(L"dynMode", 0) overwrites the DYNMODE default.
std::wstring upper(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

// UTF-8 is the form every JSON string in the model picture uses.
std::string narrow(std::wstring_view text) { return platform::base::wideToUtf8(text); }

namespace {

// Clearing first drops any variable a seed or a setSysVar call added in an earlier test. Field
// order is type, short, real, point, text, readOnly, so CMDACTIVE is the one default marked
// read-only, and LASTPOINT starts at the default point.
void defaultSysVars(State& s) {
  s.sysVars.clear();
  s.sysVars[L"CMDACTIVE"] = SysVar{RTSHORT, 0, 0, {}, {}, true};
  s.sysVars[L"DYNMODE"] = SysVar{RTSHORT, 3, 0, {}, {}, false};
  s.sysVars[L"FILLETRAD"] = SysVar{RTREAL, 0, 0.5, {}, {}, false};
  s.sysVars[L"CLAYER"] = SysVar{RTSTR, 0, 0, {}, L"0", false};
  s.sysVars[L"LASTPOINT"] = SysVar{RT3DPOINT, 0, 0, {}, {}, false};
}

}  // namespace

}  // namespace acadsim::detail

namespace acadsim {

using namespace detail;

// Order matters here: failures are cleared before the start-up document is created, so no earlier
// script can fail it, and calls are cleared after it, so the log a test inspects does not include
// the start-up document's calls.
void reset() {
  State& s = state();
  // current is a raw pointer into documents, so it is dropped along with the documents it points
  // into.
  s.current = nullptr;
  s.documents.clear();
  // With the counter back at zero, the start-up document is named Drawing1.dwg again, as the
  // seeding test expects.
  s.documentsMade = 0;
  s.canCreateDocument = true;
  s.layoutManagerAvailable = true;
  s.ucsToWcs.setToIdentity();
  defaultSysVars(s);
  s.getVarActions.clear();
  s.pointAnswers.clear();
  s.prompts.clear();
  s.pointPromptHook = nullptr;
  s.misuses.clear();
  s.printed.clear();
  s.commands.clear();
  // Any handler a test installed with setCommandHandler is replaced by the standard one.
  s.commandHandler = standardCommandHandler;
  s.selectionSets.clear();
  s.blanked.clear();
  s.resourceStack.clear();
  s.dragPreviews.clear();
  simulation().clearFailures();
  acDocManagerPtr()->appContextNewDocument(L"acad.dwt");
  simulation().clearCalls();
}

// Drops every document but leaves variables, answers, logs and failures alone; a seed's
// "closeDocuments": true ends up here.
void closeAllDocuments() {
  State& s = state();
  s.current = nullptr;
  s.documents.clear();
}

void setCanCreateDocument(bool can) { state().canCreateDocument = can; }
void setLayoutManagerAvailable(bool available) { state().layoutManagerAvailable = available; }
void setUcs(const AcGeMatrix3d& ucsToWcs) { state().ucsToWcs = ucsToWcs; }

// Answers are queued at the back of a deque; pendingPointAnswers reports how many are still
// waiting to be taken.
void queuePointAnswer(const PointAnswer& answer) { state().pointAnswers.push_back(answer); }
void setPointPromptHook(std::function<void()> hook) { state().pointPromptHook = std::move(hook); }
size_t pendingPointAnswers() { return state().pointAnswers.size(); }
// Returns a copy, so a test can keep it while later prompts are recorded.
std::vector<std::wstring> prompts() { return state().prompts; }

namespace {

// Registers with the framework under the name "acad": the framework's state() embeds modelJson
// through modelState, and seed() passes its "model" object to seedModel.
class AcadSimulation : public platform::cad::Simulation {
 public:
  AcadSimulation() : Simulation("acad") {}

 protected:
  nlohmann::json modelState() const override { return modelJson(); }
  void seedModel(const nlohmann::json& model) override;
};

// Reads a three-element JSON array [x, y, z]; at() throws on a shorter array and get<double>
// throws on a value that is not a number.
AcGePoint3d pointFrom(const nlohmann::json& j) { return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()}; }

// Each key is optional and only applied when present, so a seed changes only what it names and
// keeps everything reset() set up.
void AcadSimulation::seedModel(const nlohmann::json& model) {
  if (model.value("closeDocuments", false)) closeAllDocuments();
  if (model.contains("canCreateDocument")) setCanCreateDocument(model.at("canCreateDocument").get<bool>());
  if (model.contains("layoutManager")) setLayoutManagerAvailable(model.at("layoutManager").get<bool>());
  // The UCS becomes a pure translation to the given origin, replacing any rotation set before.
  if (model.contains("ucsOrigin"))
    setUcs(AcGeMatrix3d::translation(pointFrom(model.at("ucsOrigin")).asVector()));
  if (model.contains("variables")) {
    for (const auto& [name, value] : model.at("variables").items()) {
      std::wstring wname = platform::base::utf8ToWide(name);
      // JSON integers become short variables (narrowed to short), other numbers real ones, and
      // anything else must be a string or get<std::string> throws; e.g.
      // {"DYNMODE":0,"LENSLENGTH":50.0,"USERS1":"x"} yields one of each.
      if (value.is_number_integer()) setSysVarShort(wname, static_cast<short>(value.get<int>()));
      else if (value.is_number()) setSysVarReal(wname, value.get<double>());
      else setSysVarString(wname, platform::base::utf8ToWide(value.get<std::string>()));
    }
  }
  if (model.contains("pointAnswers")) {
    for (const auto& a : model.at("pointAnswers")) {
      // An entry with "pick" is a pick with optional "moves"; one with "empty": true is an empty
      // answer; any other entry, {} included, is a cancel.
      if (a.contains("pick")) {
        std::vector<AcGePoint3d> moves;
        if (a.contains("moves"))
          for (const auto& m : a.at("moves")) moves.push_back(pointFrom(m));
        queuePointAnswer(PointAnswer::pick(pointFrom(a.at("pick")), moves));
      } else if (a.value("empty", false)) {
        queuePointAnswer(PointAnswer::empty());
      } else {
        queuePointAnswer(PointAnswer::cancel());
      }
    }
  }
}

}  // namespace

platform::cad::Simulation& simulation() {
  static auto* sim = new AcadSimulation();  // outlives every static that logs at exit
  return *sim;
}

// Routes a call through the framework's log and failure script. On a scripted failure it stores
// the failure's integer error in status (skipped when status is null), or fallback when the error
// is not an integer, and returns false; e.g. the failure
// {"operation":"AcDbBody::acisIn","call":1,"error":51} makes the first acisIn report 51.
bool call(std::string_view operation, nlohmann::json arguments, int* status, int fallback) {
  platform::cad::CallResult r = simulation().call(operation, std::move(arguments));
  if (r.ok) return true;
  if (status) *status = r.error.is_number_integer() ? r.error.get<int>() : fallback;
  return false;
}

// Logs the call but discards the result, so a failure scripted for this operation is consumed
// without effect.
void note(std::string_view operation, nlohmann::json arguments) { simulation().call(operation, std::move(arguments)); }

// A null arguments value matches any call of the operation; otherwise the logged arguments must
// compare equal as JSON.
bool called(std::string_view operation, const nlohmann::json& arguments) {
  for (const auto& c : simulation().callsOf(operation))
    if (arguments.is_null() || c.arguments == arguments) return true;
  return false;
}

std::wstring printed() { return state().printed; }
std::vector<std::string> misuses() { return state().misuses; }
void recordMisuse(const std::string& what) { state().misuses.push_back(what); }

// Lists every object whose open mode is not Closed, as "ClassName #id" with the id in decimal, in
// ascending id order because the map is sorted.
std::vector<std::string> openObjects() {
  std::vector<std::string> out;
  for (const auto& [id, o] : objects())
    if (o->openMode() != AcDbObject::Mode::Closed)
      out.push_back(std::string(o->className()) + " #" + std::to_string(id));
  return out;
}

std::vector<std::wstring> commandsSent() { return state().commands; }
void setCommandHandler(std::function<void(const std::wstring&)> handler) {
  state().commandHandler = std::move(handler);
}

// Each setter replaces whatever entry the name had, type included, so setting a real variable as a
// short changes its type.
void setSysVarShort(const std::wstring& name, short value, bool readOnly) {
  state().sysVars[upper(name)] = SysVar{RTSHORT, value, 0, {}, {}, readOnly};
}
void setSysVarReal(const std::wstring& name, double value) {
  state().sysVars[upper(name)] = SysVar{RTREAL, 0, value, {}, {}, false};
}
void setSysVarString(const std::wstring& name, const std::wstring& value) {
  state().sysVars[upper(name)] = SysVar{RTSTR, 0, 0, {}, value, false};
}
// Keyed by the upper-cased name, so a second registration for the same variable replaces the
// first.
void onNextGetVar(const std::wstring& name, std::function<void()> action) {
  state().getVarActions[upper(name)] = std::move(action);
}

namespace {

using nlohmann::json;

json point(const AcGePoint3d& p) { return json::array({p.x, p.y, p.z}); }

// Fills id, class name and layer for every entity, extents only when getGeomExtents succeeds, and
// then type-specific fields, checking line, body and block reference in that order.
json entityJson(const AcDbEntity* e) {
  json j;
  j["id"] = e->objectId().value();
  j["type"] = e->className();
  j["layer"] = narrow(e->layer());
  AcDbExtents ext;
  if (e->getGeomExtents(ext) == Acad::eOk) j["extents"] = json::array({point(ext.minPoint()), point(ext.maxPoint())});
  if (auto* l = dynamic_cast<const AcDbLine*>(e)) {
    j["start"] = point(l->startPoint());
    j["end"] = point(l->endPoint());
  } else if (auto* b = dynamic_cast<const AcDbBody*>(e)) {
    j["name"] = narrow(b->bodyName());
  } else if (auto* r = dynamic_cast<const AcDbBlockReference*>(e)) {
    // The block name comes through the object map; a reference whose record is no longer in the
    // map is given "".
    auto it = objects().find(r->blockTableRecord().value());
    auto* rec = it == objects().end() ? nullptr : dynamic_cast<AcDbSymbolTableRecord*>(it->second);
    j["block"] = rec ? narrow(rec->name()) : "";
    j["position"] = point(r->position());
    json m = json::array();
    auto t = r->blockTransform();
    // The block transform is written row by row, four numbers per row.
    for (auto& row : t.entry) m.push_back(json::array({row[0], row[1], row[2], row[3]}));
    j["transform"] = m;
  }
  // A linear search of the blanked id list; only blanked entities carry the key at all.
  if (std::find(state().blanked.begin(), state().blanked.end(), e->objectId().value()) != state().blanked.end())
    j["blanked"] = true;
  return j;
}

// Looks an id up in the object map and casts it to T; the result is null when the id is unknown or
// the object is of another type.
template <class T>
T* resident(AcDbObjectId id) {
  auto it = objects().find(id.value());
  return it == objects().end() ? nullptr : dynamic_cast<T*>(it->second);
}

// Collects blocks with their entities, layers, groups, layouts, the current layout, the view and
// the visual style of one database; erased records and entities are left out.
json databaseJson(const AcDbDatabase* db) {
  json j;
  json blocks = json::array();
  if (auto* table = resident<AcDbBlockTable>(db->blockTableId())) {
    for (const auto& rid : table->simRecords()) {
      auto* rec = resident<AcDbBlockTableRecord>(rid);
      if (!rec || rec->isErased()) continue;
      json b;
      b["name"] = narrow(rec->name());
      b["id"] = rid.value();
      ACHAR* comments = nullptr;
      // A comment is written only when the call succeeds and the text is not empty; the buffer
      // from comments() is released with acutDelString on every path.
      if (rec->comments(comments) == Acad::eOk && *comments) b["comments"] = narrow(comments);
      acutDelString(comments);
      json ents = json::array();
      for (const auto& eid : rec->simEntities()) {
        auto* e = resident<AcDbEntity>(eid);
        if (e && !e->isErased()) ents.push_back(entityJson(e));
      }
      b["entities"] = ents;
      blocks.push_back(b);
    }
  }
  j["blocks"] = blocks;
  json layers = json::array();
  if (auto* table = resident<AcDbLayerTable>(db->layerTableId()))
    for (const auto& lid : table->simRecords())
      if (auto* l = resident<AcDbLayerTableRecord>(lid); l && !l->isErased()) layers.push_back(narrow(l->name()));
  j["layers"] = layers;
  json groups = json::array();
  // Every dictionary entry is listed, even one whose group object is not in the map (then with no
  // members); erased members are left out.
  if (auto* dict = resident<AcDbDictionary>(db->groupDictionaryId())) {
    std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
    for (; !it->done(); it->next()) {
      json g;
      g["name"] = narrow(it->name());
      json members = json::array();
      if (auto* group = resident<AcDbGroup>(it->objectId()))
        for (const auto& m : group->simMembers())
          if (auto* member = resident<AcDbObject>(m); member && !member->isErased()) members.push_back(m.value());
      g["members"] = members;
      groups.push_back(g);
    }
  }
  j["groups"] = groups;
  json layouts = json::array();
  for (const auto& l : db->simLayouts()) layouts.push_back(narrow(l));
  j["layouts"] = layouts;
  j["currentLayout"] = narrow(db->simCurrentLayout());
  if (!db->simView().empty()) j["view"] = narrow(db->simView());
  // The visual style id is written only when it names an object in the map.
  if (auto* style = resident<AcDbObject>(db->simVisualStyle())) {
    (void)style;
    j["visualStyle"] = db->simVisualStyle().value();
  }
  return j;
}

}  // namespace

// Builds the JSON under the framework's "model" key: each document's database picture with its
// file name, template and a current flag set for the document s.current points at, then variables,
// printed text, prompts, commands, misuses and open objects.
nlohmann::json modelJson() {
  State& s = state();
  json j;
  json docs = json::array();
  for (const auto& d : s.documents) {
    json doc = databaseJson(d->database());
    doc["name"] = narrow(d->fileName());
    doc["template"] = narrow(d->templateName());
    doc["current"] = d.get() == s.current;
    docs.push_back(doc);
  }
  j["documents"] = docs;
  json vars = json::object();
  for (const auto& [name, v] : s.sysVars) {
    switch (v.type) {
      case RTSHORT: vars[narrow(name)] = v.shortValue; break;
      case RTREAL: vars[narrow(name)] = v.realValue; break;
      case RTSTR: vars[narrow(name)] = narrow(v.text); break;
      // RT3DPOINT and any other type not listed above are written as a point.
      default: vars[narrow(name)] = point(v.pointValue); break;
    }
  }
  j["variables"] = vars;
  j["printed"] = narrow(s.printed);
  json prompts = json::array();
  for (const auto& p : s.prompts) prompts.push_back(narrow(p));
  j["prompts"] = prompts;
  json commands = json::array();
  for (const auto& c : s.commands) commands.push_back(narrow(c));
  j["commands"] = commands;
  j["misuses"] = s.misuses;
  json open = json::array();
  for (const auto& o : openObjects()) open.push_back(o);
  j["openObjects"] = open;
  return j;
}

}  // namespace acadsim
