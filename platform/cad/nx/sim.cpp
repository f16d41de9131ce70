// The simulated UG NX: a session of loaded parts with their attributes and
// components, the displayed and the work part, the work layer, the point
// dialog answered by the scripted user, and the texts shown to the user.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/nx/nxsim.h"

namespace nxsim {

namespace pb = platform::base;
using nlohmann::json;

namespace {

// Compares two names without regard to letter case (compareNoCase answering 0), so "Bolt.PRT" and
// "bolt.prt" count as the same file name or extension.
bool sameText(const std::wstring& a, const std::wstring& b) { return pb::compareNoCase(a, b) == 0; }

// One component of an assembly part: its instance name, the file of the part it uses, its
// placement, layer and optional reference set.
struct Component {
  tag_t tag = NULL_TAG;
  std::wstring instance, file;
  double origin[3] = {0, 0, 0};
  // The X and Y axes of the orientation, six numbers; the default (1,0,0) and (0,1,0) is the
  // unrotated placement.
  double orientation[6] = {1, 0, 0, 0, 1, 0};
  int layer = 1;
  // Empty when the component was added without a reference set; componentJson then writes null.
  std::optional<std::wstring> refset;
};

// A loaded part of the session, kept by value in NxSimulation::parts_ and found there by its tag
// or its file name.
struct Part {
  tag_t tag = NULL_TAG;
  std::wstring file;
  bool partial = false;
  // True while the content matches its file: set by loads, seeds and saves, cleared by adding a
  // component or assigning an attribute.
  bool saved = false;
  std::vector<std::pair<std::wstring, std::wstring>> attributes;  // in the order first set
  std::vector<Component> components;

  // The value of the attribute of that title (GBK), or null.
  std::wstring* attribute(const char* title) {
    // Titles are compared exactly after converting the GBK title to wide text, unlike file names,
    // which ignore case. The pointer returned points into attributes and stays valid only until
    // that vector grows.
    const std::wstring wanted = pb::gbkToWide(title);
    for (auto& [t, v] : attributes)
      if (t == wanted) return &v;
    return nullptr;
  }
};

// Serialises a component in the same shape that readContent reads back, so part files and the
// model state share one format.
json componentJson(const Component& c) {
  return {{"instance", pb::wideToUtf8(c.instance)},
          {"file", pb::wideToUtf8(c.file)},
          {"origin", {c.origin[0], c.origin[1], c.origin[2]}},
          {"orientation", json(std::vector<double>(c.orientation, c.orientation + 6))},
          {"layer", c.layer},
          {"refset", c.refset ? json(pb::wideToUtf8(*c.refset)) : json(nullptr)}};
}
// Each attribute becomes a two-element array [title, value], in the order the attributes were
// first set.
json attributesJson(const Part& p) {
  json a = json::array();
  for (auto& [t, v] : p.attributes) a.push_back({pb::wideToUtf8(t), pb::wideToUtf8(v)});
  return a;
}
// The part's content as its file holds it.
json fileJson(const Part& p) {
  // The file holds no tag, file name or flags: tags are handed out anew each time the file is
  // loaded.
  json components = json::array();
  for (const auto& c : p.components) components.push_back(componentJson(c));
  return {{"kvx-nx-part", 1}, {"attributes", attributesJson(p)}, {"components", components}};
}
// Appends the attributes and components of a part file or seed entry to p. Missing fields take the
// Component defaults; a malformed entry (for example a two-number origin) throws a json exception,
// which loadPartFile turns into kNxErrBadFile. Components are left with NULL_TAG, and callers give
// them tags.
void readContent(const json& j, Part& p) {
  for (const auto& a : j.value("attributes", json::array()))
    p.attributes.emplace_back(pb::utf8ToWide(a.at(0).get<std::string>()), pb::utf8ToWide(a.at(1).get<std::string>()));
  for (const auto& c : j.value("components", json::array())) {
    Component k;
    k.instance = pb::utf8ToWide(c.value("instance", ""));
    k.file = pb::utf8ToWide(c.value("file", ""));
    if (c.contains("origin"))
      for (int i = 0; i < 3; ++i) k.origin[i] = c["origin"].at(i).get<double>();
    if (c.contains("orientation"))
      for (int i = 0; i < 6; ++i) k.orientation[i] = c["orientation"].at(i).get<double>();
    k.layer = c.value("layer", 1);
    // A refset that is null or not a string leaves the component without a reference set.
    if (c.contains("refset") && c["refset"].is_string()) k.refset = pb::utf8ToWide(c["refset"].get<std::string>());
    p.components.push_back(std::move(k));
  }
}

// Holds the whole NX session: loaded parts, display and work part, work layer, session and UI-lock
// depths, the scripted point answers and the logs for tests. Every access takes the simulation's
// recursive mutex.
class NxSimulation final : public platform::cad::Simulation {
 public:
  NxSimulation() : Simulation("nx") {}

  // The mutex is recursive, so a function that holds this guard can still call enter, which locks
  // it again.
  std::lock_guard<std::recursive_mutex> lock() const { return std::lock_guard<std::recursive_mutex>(mutex()); }

  // Logs the call; 0 when it goes on, else the failure code it answers.
  int enter(const char* operation, json arguments = json::object()) {
    auto guard = lock();
    if (depth_ == 0) {
      outside_.push_back(operation);
      arguments["outsideSession"] = true;
      call(operation, std::move(arguments));
      return kNxErrNotInitialized;
    }
    const auto r = call(operation, std::move(arguments));
    if (r) return 0;
    return r.error.is_number_integer() ? r.error.get<int>() : kNxErrScripted;
  }

  // Brings the session back to its start: no parts, no open session or UI lock, empty logs, queued
  // answers and scripted failures.
  void resetModel() {
    auto guard = lock();
    parts_.clear();
    display_ = work_ = NULL_TAG;
    workLayer_ = 1;
    depth_ = 0;
    lockDepth_ = 0;
    // newTag pre-increments, so the first tag handed out after a reset is 101.
    nextTag_ = 100;
    outside_.clear();
    messages_.clear();
    prompts_.clear();
    misuses_.clear();
    savedFiles_.clear();
    answers_.clear();
    clearCalls();
    clearFailures();
  }

  // NULL_TAG never matches, so a null tag always answers null.
  Part* part(tag_t tag) {
    for (auto& p : parts_)
      if (p.tag == tag && tag != NULL_TAG) return &p;
    return nullptr;
  }
  // The part loaded under that file name (full, or the file name alone).
  Part* partNamed(const std::wstring& name) {
    for (auto& p : parts_)
      if (sameText(p.file, name)) return &p;
    for (auto& p : parts_)
      if (sameText(pb::fileNameOf(p.file), pb::fileNameOf(name))) return &p;
    return nullptr;
  }
  // Searches the components of every part and also answers the part that owns the one found.
  std::pair<Part*, Component*> component(tag_t tag) {
    for (auto& p : parts_)
      for (auto& c : p.components)
        if (c.tag == tag && tag != NULL_TAG) return {&p, &c};
    return {nullptr, nullptr};
  }
  tag_t newTag() { return ++nextTag_; }

  // The reference returned points into parts_ and no longer holds after another addPart, since the
  // vector may reallocate.
  Part& addPart(std::wstring file) {
    Part p;
    p.tag = newTag();
    p.file = std::move(file);
    parts_.push_back(std::move(p));
    return parts_.back();
  }
  // Reads a part file of ours into a new loaded part; a failure code or 0.
  int loadPartFile(const std::wstring& path, tag_t* loaded) {
    // Answers kNxErrFileNotFound for a missing file, and kNxErrBadFile when it cannot be read, is
    // not JSON, has no "kvx-nx-part" marker or has malformed content.
    std::string bytes;
    if (!pb::fileExists(path)) return kNxErrFileNotFound;
    if (!pb::readFile(path, bytes)) return kNxErrBadFile;
    const json j = json::parse(bytes, nullptr, false);
    if (!j.is_object() || !j.contains("kvx-nx-part")) return kNxErrBadFile;
    // The content is read into a scratch part first, so a malformed file adds nothing to the
    // session.
    Part p;
    try {
      readContent(j, p);
    } catch (const json::exception&) {
      return kNxErrBadFile;
    }
    // The new part is neither displayed nor made the work part here; UF_PART_open does that
    // itself.
    Part& added = addPart(path);
    added.attributes = std::move(p.attributes);
    added.components = std::move(p.components);
    for (auto& c : added.components) c.tag = newTag();
    added.saved = true;
    *loaded = added.tag;
    return 0;
  }
  bool writePart(const Part& p, const std::wstring& path) {
    // Writes pretty-printed JSON with a two-space indent and a final newline, in one atomic step.
    return pb::writeFileAtomically(path, fileJson(p).dump(2) + "\n");
  }

  json modelState() const override {
    json parts = json::array();
    for (const auto& p : parts_) {
      json components = json::array();
      for (const auto& c : p.components) components.push_back(componentJson(c));
      parts.push_back({{"tag", p.tag},
                       {"file", pb::wideToUtf8(p.file)},
                       {"partial", p.partial},
                       {"saved", p.saved},
                       {"attributes", attributesJson(p)},
                       {"components", components}});
    }
    // Display or work is null in the state when its tag names no loaded part, for example after
    // that part was closed.
    auto fileOf = [&](tag_t t) -> json {
      for (const auto& p : parts_)
        if (p.tag == t) return pb::wideToUtf8(p.file);
      return nullptr;
    };
    json savedFiles = json::array();
    for (const auto& f : savedFiles_) savedFiles.push_back(pb::wideToUtf8(f));
    return {{"parts", parts},
            {"display", fileOf(display_)},
            {"work", fileOf(work_)},
            {"workLayer", workLayer_},
            {"sessionDepth", depth_},
            {"callsOutsideSession", outside_},
            {"messages", messages_},
            {"prompts", prompts_},
            {"pointAnswersLeft", answers_.size()},
            {"savedFiles", savedFiles},
            {"misuses", misuses_}};
  }

  // Seeded parts count as saved and are appended to any parts already loaded.
  void seedModel(const json& model) override {
    for (const auto& s : model.value("parts", json::array())) {
      Part& p = addPart(pb::utf8ToWide(s.at("file").get<std::string>()));
      p.partial = s.value("partial", false);
      p.saved = true;
      readContent(s, p);
      for (auto& c : p.components) c.tag = newTag();
    }
    // The display part defaults to the first seeded part; a "display" name that matches no part
    // keeps that default.
    if (!parts_.empty()) display_ = work_ = parts_.front().tag;
    if (model.contains("display"))
      if (Part* p = partNamed(pb::utf8ToWide(model["display"].get<std::string>()))) display_ = work_ = p->tag;
    workLayer_ = model.value("workLayer", workLayer_);
    // "pick" takes precedence over "back" in one entry; an entry with neither is a cancel, the
    // PointAnswer default.
    for (const auto& a : model.value("pointAnswers", json::array())) {
      PointAnswer answer;
      if (a.contains("pick")) {
        answer.kind = PointAnswer::Kind::Pick;
        for (int i = 0; i < 3; ++i) answer.point[i] = a["pick"].at(i).get<double>();
      } else if (a.value("back", false)) {
        answer.kind = PointAnswer::Kind::Back;
      }
      answers_.push_back(answer);
    }
  }

  std::vector<Part> parts_;
  tag_t display_ = NULL_TAG, work_ = NULL_TAG;
  int workLayer_ = 1;
  int depth_ = 0;
  int lockDepth_ = 0;
  tag_t nextTag_ = 100;
  std::vector<std::string> outside_, messages_, prompts_, misuses_;
  std::vector<std::wstring> savedFiles_;
  std::deque<PointAnswer> answers_;
};

// Created once on first use and never deleted, so it is not destroyed with the other statics when
// the process ends.
NxSimulation& sim() {
  static NxSimulation* s = new NxSimulation();  // lives as long as the process
  return *s;
}

// A load status that names one file that did not load.
void failedStatus(NxLoadStatus* status, const char* name, int code) {
  if (!status) return;
  status->failed = 1;
  status->n_parts = 1;
  status->file_names = new char*[1];
  status->file_names[0] = pb::newTextCopy(std::string_view(name)).release();
  status->statuses = new int[1]{code};
}

// Only the extension decides here; UF_PART_open then checks the file's header.
bool isStep(const std::wstring& path) {
  const std::wstring ext = pb::extensionOf(path);
  return sameText(ext, L".stp") || sameText(ext, L".step");
}

}  // namespace

platform::cad::Simulation& simulation() { return sim(); }
void reset() { sim().resetModel(); }
// Appended after any answers the seed queued, so seeded answers are used first.
void queuePointAnswer(const PointAnswer& answer) {
  auto guard = sim().lock();
  sim().answers_.push_back(answer);
}
std::vector<std::string> callsOutsideSession() {
  auto guard = sim().lock();
  return sim().outside_;
}
std::vector<std::string> messages() {
  auto guard = sim().lock();
  return sim().messages_;
}
int sessionDepth() {
  auto guard = sim().lock();
  return sim().depth_;
}

}  // namespace nxsim

using nxsim::sim;
using nxsim::failedStatus;
using nxsim::isStep;
namespace pb = platform::base;
using nlohmann::json;

namespace {
}  // namespace

extern "C" {

// Does not go through enter, since it must work while no session is open. Calls nest: each success
// adds one to the depth, and a scripted failure leaves the depth unchanged.
int UF_initialize(void) {
  auto guard = sim().lock();
  const auto r = sim().call("UF_initialize");
  if (!r) return r.error.is_number_integer() ? r.error.get<int>() : kNxErrScripted;
  ++sim().depth_;
  return 0;
}

// The call is logged, but its scripted result is not consulted; only the depth decides the answer.
int UF_terminate(void) {
  auto guard = sim().lock();
  sim().call("UF_terminate");
  if (sim().depth_ == 0) {
    // A terminate without a matching initialise is recorded as a misuse and changes nothing.
    sim().misuses_.push_back("UF_terminate without UF_initialize");
    return kNxErrNotInitialized;
  }
  --sim().depth_;
  return 0;
}

int UF_get_fail_message(int code, char message[kNxFailMessageSize]) {
  if (!message) return kNxErrBadArgument;
  // Cleared first, so the caller sees an empty text when the function fails.
  message[0] = 0;
  if (int rc = sim().enter("UF_get_fail_message", {{"code", code}})) return rc;
  const char* text = "Unknown failure";
  switch (code) {
    case kNxErrNotInitialized: text = "The NX Open session is not initialized"; break;
    case kNxErrBadTag: text = "Invalid object"; break;
    case kNxErrFileNotFound: text = "File not found"; break;
    case kNxErrBadFile: text = "The file could not be read as a part"; break;
    case kNxErrNameLoaded: text = "A part of this name is loaded already"; break;
    case kNxErrCannotWrite: text = "The file could not be written"; break;
    case kNxErrInstanceName: text = "Instance name too long"; break;
    case kNxErrNameTooLong: text = "File name too long"; break;
    case kNxErrBadArgument: text = "Invalid argument"; break;
    case kNxErrScripted: text = "The operation failed"; break;
  }
  // snprintf keeps the text within the 133 bytes and terminates it; code 1002 gives "File not
  // found (1002)" and an unknown 42 gives "Unknown failure (42)".
  std::snprintf(message, kNxFailMessageSize, "%s (%d)", text, code);
  return 0;
}

int UF_PART_ask_num_parts(void) {
  auto guard = sim().lock();
  // Outside a session, or on a scripted failure, the answer is 0, as if no part were loaded.
  if (sim().enter("UF_PART_ask_num_parts")) return 0;
  return static_cast<int>(sim().parts_.size());
}

tag_t UF_PART_ask_nth_part(int index) {
  auto guard = sim().lock();
  if (sim().enter("UF_PART_ask_nth_part", {{"index", index}})) return NULL_TAG;
  // Indexes are zero-based, in load order; an index out of range answers NULL_TAG.
  if (index < 0 || index >= static_cast<int>(sim().parts_.size())) return NULL_TAG;
  return sim().parts_[static_cast<size_t>(index)].tag;
}

int UF_PART_ask_part_name(tag_t part, char name[kNxMaxFileSpec + 1]) {
  auto guard = sim().lock();
  if (!name) return kNxErrBadArgument;
  // Cleared first, so the buffer holds an empty name on every failure.
  name[0] = 0;
  if (int rc = sim().enter("UF_PART_ask_part_name", {{"part", part}})) return rc;
  nxsim::Part* p = sim().part(part);
  if (!p) return kNxErrBadTag;
  const std::string gbk = pb::wideToGbk(p->file);
  // The buffer has room for kNxMaxFileSpec bytes plus the terminator; a longer GBK name is refused
  // rather than cut.
  if (gbk.size() > static_cast<size_t>(kNxMaxFileSpec)) return kNxErrNameTooLong;
  std::memcpy(name, gbk.c_str(), gbk.size() + 1);
  return 0;
}

tag_t UF_PART_ask_part_tag(const char* name) {
  auto guard = sim().lock();
  // A null name is still logged before it is refused with NULL_TAG.
  if (sim().enter("UF_PART_ask_part_tag", {{"name", pb::gbkToUtf8(name)}}) || !name) return NULL_TAG;
  nxsim::Part* p = sim().partNamed(pb::gbkToWide(name));
  return p ? p->tag : NULL_TAG;
}

int UF_PART_is_loaded(const char* name) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_PART_is_loaded", {{"name", pb::gbkToUtf8(name)}})) return rc;
  // A null or empty name is a bad argument; a name that is merely unknown answers
  // kNxPartNotLoaded.
  if (!name || !*name) return kNxErrBadArgument;
  nxsim::Part* p = sim().partNamed(pb::gbkToWide(name));
  if (!p) return kNxPartNotLoaded;
  return p->partial ? kNxPartPartiallyLoaded : kNxPartFullyLoaded;
}

int UF_PART_open(const char* name, tag_t* part, NxLoadStatus* status) {
  auto guard = sim().lock();
  // Outputs are reset before anything else, so a caller always finds a null tag and a freshly
  // emptied status on failure.
  if (part) *part = NULL_TAG;
  if (status) *status = NxLoadStatus{};
  if (int rc = sim().enter("UF_PART_open", {{"name", pb::gbkToUtf8(name)}})) {
    // Even a refused call fills the status, naming the file with the failure code.
    failedStatus(status, name ? name : "", rc);
    return rc;
  }
  if (!name || !*name || !part) return kNxErrBadArgument;
  const std::wstring path = pb::gbkToWide(name);
  auto fail = [&](int code) {
    failedStatus(status, name, code);
    return code;
  };
  if (!pb::fileExists(path)) return fail(kNxErrFileNotFound);
  tag_t opened = NULL_TAG;
  if (isStep(path)) {
    std::string bytes;
    // A STEP file must begin with the text "ISO-10303-21"; any other content is kNxErrBadFile.
    if (!pb::readFile(path, bytes) || bytes.rfind("ISO-10303-21", 0) != 0) return fail(kNxErrBadFile);
    // The translator's log and intermediate part lie beside the STEP file.
    const std::wstring folder = pb::parentFolder(path);
    const std::wstring stem = pb::fileTitleOf(path);
    // For "C:\in\gear-box.stp" this writes the log "C:\in\gear-box.log" and the part
    // "C:\in\gear_box_stp.prt".
    std::wstring intermediate = stem;
    for (auto& c : intermediate)
      if (c == L'-') c = L'_';
    intermediate = pb::joinPath(folder, intermediate + L"_stp.prt");
    // A second import of the same STEP file, while its intermediate part is loaded, is refused
    // with kNxErrNameLoaded.
    if (sim().partNamed(intermediate)) return fail(kNxErrNameLoaded);
    pb::writeFileAtomically(pb::joinPath(folder, stem + L".log"), "STEP import of " + pb::gbkToUtf8(name) + "\n");
    nxsim::Part& p = sim().addPart(intermediate);
    // The intermediate part starts with no attributes or components and counts as saved only if
    // its file could be written.
    p.saved = sim().writePart(p, intermediate);
    opened = p.tag;
  } else {
    // Because partNamed also matches by file name alone, opening "D:\b\bolt.prt" while
    // "C:\a\bolt.prt" is loaded is refused too.
    if (sim().partNamed(path)) return fail(kNxErrNameLoaded);
    if (int rc = sim().loadPartFile(path, &opened)) return fail(rc);
  }
  // The opened part becomes both the displayed and the work part.
  sim().display_ = sim().work_ = opened;
  *part = opened;
  return 0;
}

void UF_PART_free_load_status(NxLoadStatus* status) {
  if (!status) return;
  sim().enter("UF_PART_free_load_status");
  // Frees what failedStatus allocated; the status is reset afterwards, so a second call frees
  // nothing.
  for (int i = 0; i < status->n_parts && status->file_names; ++i) delete[] status->file_names[i];
  delete[] status->file_names;
  delete[] status->statuses;
  *status = NxLoadStatus{};
}

tag_t UF_PART_ask_display_part(void) {
  auto guard = sim().lock();
  if (sim().enter("UF_PART_ask_display_part")) return NULL_TAG;
  return sim().display_;
}

int UF_PART_set_display_part(tag_t part) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_PART_set_display_part", {{"part", part}})) return rc;
  if (!sim().part(part)) return kNxErrBadTag;
  sim().display_ = sim().work_ = part;
  return 0;
}

int UF_PART_save_work_only(void) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_PART_save_work_only")) return rc;
  nxsim::Part* p = sim().part(sim().work_);
  if (!p) return kNxErrBadTag;
  // A failed write leaves the part's saved flag and the list of saved files unchanged.
  if (!sim().writePart(*p, p->file)) return kNxErrCannotWrite;
  p->saved = true;
  sim().savedFiles_.push_back(p->file);
  return 0;
}

int UF_PART_save_as(const char* newName) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_PART_save_as", {{"name", pb::gbkToUtf8(newName)}})) return rc;
  if (!newName || !*newName) return kNxErrBadArgument;
  nxsim::Part* p = sim().part(sim().work_);
  if (!p) return kNxErrBadTag;
  const std::wstring path = pb::gbkToWide(newName);
  // The name may be the work part's own, but not that of another loaded part, whether by full name
  // or by file name alone.
  if (nxsim::Part* other = sim().partNamed(path); other && other != p) return kNxErrNameLoaded;
  if (!sim().writePart(*p, path)) return kNxErrCannotWrite;
  // The part takes the new name only after the write succeeded, so a failure keeps the old one.
  p->file = path;
  p->saved = true;
  sim().savedFiles_.push_back(path);
  return 0;
}

int UF_PART_close(tag_t part, int scope, int mode) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_PART_close", {{"part", part}, {"scope", scope}, {"mode", mode}})) return rc;
  auto& parts = sim().parts_;
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    if (it->tag != part) continue;
    // Components in other parts that use this file stay; they refer to the part by file name, not
    // by tag.
    parts.erase(it);
    if (sim().display_ == part) sim().display_ = NULL_TAG;
    // The work part falls back to the display part: with display A and work B, closing B makes A
    // the work part; closing A when it is both leaves neither.
    if (sim().work_ == part) sim().work_ = sim().display_;
    return 0;
  }
  return kNxErrBadTag;
}

tag_t UF_ASSEM_ask_work_part(void) {
  auto guard = sim().lock();
  if (sim().enter("UF_ASSEM_ask_work_part")) return NULL_TAG;
  return sim().work_;
}

int UF_ASSEM_set_work_part(tag_t part) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_ASSEM_set_work_part", {{"part", part}})) return rc;
  if (!sim().part(part)) return kNxErrBadTag;
  // Unlike UF_PART_set_display_part, only the work part changes; the displayed part stays.
  sim().work_ = part;
  return 0;
}

bool UF_ASSEM_is_occurrence(tag_t object) {
  auto guard = sim().lock();
  if (sim().enter("UF_ASSEM_is_occurrence", {{"object", object}})) return false;
  // Only component tags count; a part's own tag answers false.
  return sim().component(object).second != nullptr;
}

tag_t UF_ASSEM_ask_prototype_of_occ(tag_t occurrence) {
  auto guard = sim().lock();
  if (sim().enter("UF_ASSEM_ask_prototype_of_occ", {{"occurrence", occurrence}})) return NULL_TAG;
  auto [parent, c] = sim().component(occurrence);
  if (!c) return NULL_TAG;
  // The prototype is found through the component's file name, so it is NULL_TAG while that file is
  // not loaded.
  nxsim::Part* p = sim().partNamed(c->file);
  return p ? p->tag : NULL_TAG;
}

int UF_ASSEM_add_part_to_assembly(tag_t parent, const char* partFile, const char* refset, const char* instanceName,
                                  const double origin[3], const double orientation[6], int layer, tag_t* instance,
                                  NxLoadStatus* status) {
  auto guard = sim().lock();
  if (instance) *instance = NULL_TAG;
  if (status) *status = NxLoadStatus{};
  // The arguments are logged before they are checked, so refused calls show up in the log as well;
  // origin only when given.
  json arguments = {{"parent", parent},
                    {"part", pb::gbkToUtf8(partFile)},
                    {"refset", refset ? json(pb::gbkToUtf8(refset)) : json(nullptr)},
                    {"instance", pb::gbkToUtf8(instanceName)},
                    {"layer", layer}};
  if (origin) arguments["origin"] = {origin[0], origin[1], origin[2]};
  if (int rc = sim().enter("UF_ASSEM_add_part_to_assembly", arguments)) return rc;
  if (!partFile || !*partFile || !origin || !orientation || !instance) return kNxErrBadArgument;
  if (!sim().part(parent)) return kNxErrBadTag;
  const std::wstring name = pb::gbkToWide(instanceName);
  // The limit counts wide characters after GBK conversion, not bytes; a 31-character name is
  // refused.
  if (name.size() > static_cast<size_t>(kNxMaxInstanceName)) return kNxErrInstanceName;
  const std::wstring path = pb::gbkToWide(partFile);
  if (!sim().partNamed(path)) {
    tag_t loaded = NULL_TAG;
    // A part that is not loaded yet is loaded from its file but does not become the display or the
    // work part.
    if (int rc = sim().loadPartFile(path, &loaded)) {
      failedStatus(status, partFile, rc);
      return rc;
    }
  }
  nxsim::Component c;
  c.tag = sim().newTag();
  c.instance = name;
  c.file = path;
  std::copy(origin, origin + 3, c.origin);
  std::copy(orientation, orientation + 6, c.orientation);
  c.layer = layer;
  if (refset) c.refset = pb::gbkToWide(refset);
  // Looked up again, since loading may have grown parts_ and moved the parent.
  nxsim::Part* p = sim().part(parent);  // the load above may have moved it
  p->components.push_back(c);
  // Adding a component leaves the parent with unsaved changes until a save.
  p->saved = false;
  *instance = c.tag;
  return 0;
}

int UF_OBJ_ask_owning_part(tag_t object, tag_t* part) {
  auto guard = sim().lock();
  if (part) *part = NULL_TAG;
  if (int rc = sim().enter("UF_OBJ_ask_owning_part", {{"object", object}})) return rc;
  if (!part) return kNxErrBadArgument;
  // A part owns itself; a component is owned by the part whose list holds it.
  if (sim().part(object)) {
    *part = object;
    return 0;
  }
  if (auto [parent, c] = sim().component(object); c) {
    *part = parent->tag;
    return 0;
  }
  return kNxErrBadTag;
}

int UF_ATTR_find_attribute(tag_t object, int type, const char* title, int* found) {
  auto guard = sim().lock();
  if (found) *found = 0;
  if (int rc =
          sim().enter("UF_ATTR_find_attribute", {{"object", object}, {"type", type}, {"title", pb::gbkToUtf8(title)}}))
    return rc;
  if (!title || !found) return kNxErrBadArgument;
  nxsim::Part* p = sim().part(object);
  if (!p) return kNxErrBadTag;
  // Only string attributes are stored, so any other type answers success with found left at 0.
  if (type != kNxStringAttribute) return 0;
  // found is set to the type, kNxStringAttribute, when the attribute exists.
  if (p->attribute(title)) *found = type;
  return 0;
}

int UF_ATTR_assign(tag_t object, const char* title, NxAttrValue value) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_ATTR_assign", {{"object", object},
                                              {"title", pb::gbkToUtf8(title)},
                                              {"type", value.type},
                                              {"value", pb::gbkToUtf8(value.text)}}))
    return rc;
  if (!title || !*title || value.type != kNxStringAttribute || !value.text) return kNxErrBadArgument;
  nxsim::Part* p = sim().part(object);
  if (!p) return kNxErrBadTag;
  // Assigning marks the part unsaved even when the value stays the same.
  p->saved = false;
  // An existing title keeps its place in the order; a new one goes at the end.
  if (std::wstring* held = p->attribute(title))
    *held = pb::gbkToWide(value.text);
  else
    p->attributes.emplace_back(pb::gbkToWide(title), pb::gbkToWide(value.text));
  return 0;
}

int UF_ATTR_read_value(tag_t object, const char* title, int type, NxAttrValue* value) {
  auto guard = sim().lock();
  // Reset first, so an error or a missing attribute leaves type 0 and no text.
  if (value) *value = NxAttrValue{0, nullptr};
  if (int rc = sim().enter("UF_ATTR_read_value", {{"object", object}, {"title", pb::gbkToUtf8(title)}, {"type", type}}))
    return rc;
  if (!title || !value) return kNxErrBadArgument;
  nxsim::Part* p = sim().part(object);
  if (!p) return kNxErrBadTag;
  if (type != kNxStringAttribute) return 0;
  if (const std::wstring* held = p->attribute(title)) {
    const std::string text = pb::wideToGbk(*held);
    // Allocated with malloc because UF_free releases with std::free.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return kNxErrScripted;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *value = NxAttrValue{kNxStringAttribute, copy};
  }
  return 0;
}

void UF_free(void* data) { std::free(data); }

int UF_LAYER_ask_work_layer(int* layer) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_LAYER_ask_work_layer")) return rc;
  if (!layer) return kNxErrBadArgument;
  *layer = sim().workLayer_;
  return 0;
}

int uc1601(const char* text, int wait) {
  auto guard = sim().lock();
  if (int rc = sim().enter("uc1601", {{"text", pb::gbkToUtf8(text)}, {"wait", wait}})) return rc;
  // The text is kept as UTF-8, converted from the GBK the caller passes.
  sim().messages_.push_back(pb::gbkToUtf8(text));
  return 0;
}

int UF_UI_lock_ug_access(int mode) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_UI_lock_ug_access", {{"mode", mode}})) return rc;
  // Locks nest; each unlock undoes one.
  ++sim().lockDepth_;
  return 0;
}

int UF_UI_unlock_ug_access(int mode) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_UI_unlock_ug_access", {{"mode", mode}})) return rc;
  // An unlock without a matching lock is recorded as a misuse and answers kNxErrBadArgument.
  if (sim().lockDepth_ == 0) {
    sim().misuses_.push_back("UF_UI_unlock_ug_access without UF_UI_lock_ug_access");
    return kNxErrBadArgument;
  }
  --sim().lockDepth_;
  return 0;
}

int UF_UI_point_construct(const char* cue, int* method, tag_t* point, double base[3], int* response) {
  auto guard = sim().lock();
  if (int rc = sim().enter("UF_UI_point_construct", {{"cue", pb::gbkToUtf8(cue)}})) return rc;
  if (!method || !point || !base || !response) return kNxErrBadArgument;
  // A dialog shown without a lock is recorded as a misuse, but the dialog is still answered.
  if (sim().lockDepth_ == 0) sim().misuses_.push_back("UF_UI_point_construct without UF_UI_lock_ug_access");
  sim().prompts_.push_back(pb::gbkToUtf8(cue));
  *point = NULL_TAG;
  nxsim::PointAnswer answer;
  // With no answer queued, the default PointAnswer is a cancel.
  if (!sim().answers_.empty()) {
    answer = sim().answers_.front();
    sim().answers_.pop_front();
  }
  switch (answer.kind) {
    case nxsim::PointAnswer::Kind::Pick:
      // Only a pick writes base; back and cancel leave it as the caller passed it.
      std::copy(answer.point, answer.point + 3, base);
      *response = kNxResponseOk;
      break;
    case nxsim::PointAnswer::Kind::Back: *response = kNxResponseBack; break;
    case nxsim::PointAnswer::Kind::Cancel: *response = kNxResponseCancel; break;
  }
  return 0;
}

}  // extern "C"
