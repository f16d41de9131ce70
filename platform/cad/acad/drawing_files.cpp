// Files the simulated AutoCAD reads and writes: ACIS bodies, drawings (DWG
// in a text form of our own, DXF as group-code pairs) and saving model space.
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/acad/acdb.h"
#include "platform/cad/acad/sim_state.h"

using acadsim::detail::narrow;
using acadsim::detail::objects;

namespace {

// Splits on newlines and drops a trailing carriage return, so CRLF and LF files give the same
// lines; a last line with no newline is still returned.
std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Model space of a database that has just been filled with its tables.
AcDbBlockTableRecord* modelSpace(AcDbDatabase* db) {
  // Returns model space opened for write, which the caller must close; the block table is closed
  // here, and nullptr comes back if either lookup fails.
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbBlockTableRecord* space = nullptr;
  table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
  table->close();
  return space;
}

void addLayer(AcDbDatabase* db, const std::wstring& name) {
  AcDbLayerTable* layers = nullptr;
  if (db->getLayerTable(layers, AcDb::kForWrite) != Acad::eOk) return;
  // Adds the layer only when absent, so a name repeated in a file yields one record; a record the
  // table refuses is deleted.
  if (!layers->has(name.c_str())) {
    auto* r = new AcDbLayerTableRecord();
    r->setName(name.c_str());
    if (layers->add(r) == Acad::eOk) r->close();
    else delete r;
  }
  layers->close();
}

void appendOn(AcDbDatabase* db, AcDbBlockTableRecord* space, AcDbEntity* e, const std::wstring& layer) {
  // Takes ownership of e: it is closed once appended or deleted if the append fails, so the caller
  // must not use it afterwards.
  addLayer(db, layer);
  e->setLayer(layer.c_str());
  if (space->appendAcDbEntity(e) == Acad::eOk) e->close();
  else delete e;
}

bool readNumbers(std::istringstream& in, double* v, int n) {
  // Stops at the first value that fails to parse, leaving the remaining entries of v unset.
  for (int i = 0; i < n; ++i)
    if (!(in >> v[i])) return false;
  return true;
}

}  // namespace

// ACIS text of ours: a first line "KVXSAT 1", then one line per body:
//   body <name> <min x> <min y> <min z> <max x> <max y> <max z>
// Blank lines and lines starting with '#' are skipped; "end" ends the file.
Acad::ErrorStatus AcDbBody::acisIn(const ACHAR* fileName, AcDbVoidPtrArray& entities) {
  int status = 0;
  // When acadsim::call returns false, the status it wrote is returned and the file is never read.
  if (!acadsim::call("AcDbBody::acisIn", {{"path", narrow(fileName ? fileName : L"")}}, &status))
    return static_cast<Acad::ErrorStatus>(status);
  std::string bytes;
  // A null name and an unreadable file both give eFileNotFound.
  if (!fileName || !platform::base::readFile(fileName, bytes)) return Acad::eFileNotFound;
  auto text = lines(bytes);
  // rfind from position 0 only tests that the first line begins with the header text.
  if (text.empty() || text[0].rfind("KVXSAT 1", 0) != 0) return Acad::eInvalidInput;
  // Bodies stay local until every line has parsed, so a bad line deletes them all and leaves
  // entities untouched.
  std::vector<AcDbBody*> bodies;
  auto fail = [&bodies] {
    for (auto* b : bodies) delete b;
    return Acad::eInvalidInput;
  };
  for (size_t i = 1; i < text.size(); ++i) {
    std::istringstream in(text[i]);
    std::string word;
    // Extraction succeeded, so word is non-empty and word[0] is in range.
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "end") break;
    if (word != "body") return fail();
    std::string name;
    double v[6];
    if (!(in >> name) || !readNumbers(in, v, 6)) return fail();
    // For "body b1 0 0 0 1 2 3" this makes a body named b1 spanning (0, 0, 0) to (1, 2, 3); the
    // name is decoded from GBK.
    bodies.push_back(new AcDbBody({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, platform::base::gbkToWide(name)));
  }
  // Ownership of the bodies passes to the caller through entities.
  for (auto* b : bodies) entities.append(b);
  return Acad::eOk;
}

// DWG text of ours: a first line "KVXDWG 1", then
//   layer <name>
//   line <layer> <x1> <y1> <z1> <x2> <y2> <z2>
//   body <layer> <name> <min x> <min y> <min z> <max x> <max y> <max z>
Acad::ErrorStatus AcDbDatabase::readDwgFile(const ACHAR* fileName, int shareMode, bool, const wchar_t*) {
  int status = 0;
  if (!acadsim::call("AcDbDatabase::readDwgFile",
                     {{"path", narrow(fileName ? fileName : L"")}, {"shareMode", shareMode}}, &status))
    return static_cast<Acad::ErrorStatus>(status);
  std::string bytes;
  if (!fileName || !platform::base::readFile(fileName, bytes)) return Acad::eFileNotFound;
  auto text = lines(bytes);
  if (text.empty() || text[0].rfind("KVXDWG 1", 0) != 0) return Acad::eBadDwgFile;
  // Only an empty database is filled; one that already has layouts is refused before anything is
  // added.
  if (!simLayouts().empty()) return Acad::eInvalidInput;  // not an empty database
  buildDefaultContents();
  AcDbBlockTableRecord* space = modelSpace(this);
  if (!space) return Acad::eBadDwgFile;
  Acad::ErrorStatus result = Acad::eOk;
  // Reading stops at the first bad line, and entities appended before it stay in the database.
  for (size_t i = 1; i < text.size() && result == Acad::eOk; ++i) {
    std::istringstream in(text[i]);
    std::string word, layer;
    if (!(in >> word) || word[0] == '#') continue;
    // Every record kind needs a second word: the name for layer, the layer for line and body.
    if (!(in >> layer)) {
      result = Acad::eBadDwgFile;
      break;
    }
    std::wstring wlayer = platform::base::gbkToWide(layer);
    double v[6];
    if (word == "layer") {
      addLayer(this, wlayer);
    } else if (word == "line" && readNumbers(in, v, 6)) {
      appendOn(this, space, new AcDbLine({v[0], v[1], v[2]}, {v[3], v[4], v[5]}), wlayer);
    } else if (word == "body") {
      std::string name;
      if (!(in >> name) || !readNumbers(in, v, 6)) result = Acad::eBadDwgFile;
      else appendOn(this, space, new AcDbBody({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, platform::base::gbkToWide(name)), wlayer);
    } else {
      result = Acad::eBadDwgFile;
    }
  }
  // Model space is closed whatever the result.
  space->close();
  return result;
}

// DXF: group codes and values on alternating lines. Layers come from the
// LAYER entries of the tables and from the entities; LINE is the one entity
// kind read, others are skipped.
Acad::ErrorStatus AcDbDatabase::dxfIn(const ACHAR* fileName, const ACHAR*) {
  int status = 0;
  if (!acadsim::call("AcDbDatabase::dxfIn", {{"path", narrow(fileName ? fileName : L"")}}, &status))
    return static_cast<Acad::ErrorStatus>(status);
  std::string bytes;
  if (!fileName || !platform::base::readFile(fileName, bytes)) return Acad::eFileNotFound;
  auto text = lines(bytes);
  // An odd last line has no partner and is dropped.
  if (text.size() % 2 != 0) text.pop_back();
  std::vector<std::pair<int, std::string>> pairs;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    std::string code = text[i];
    // Group codes may be padded with leading spaces, as in "  10".
    code.erase(0, code.find_first_not_of(' '));
    try {
      // stoi throws when a code does not begin with a number or is out of int range, which fails
      // the whole file.
      pairs.emplace_back(std::stoi(code), text[i + 1]);
    } catch (...) {
      return Acad::eBadDxfFile;
    }
  }
  bool sawEof = false;
  // EOF may appear anywhere among the pairs; only its presence is checked.
  for (const auto& p : pairs)
    if (p.first == 0 && p.second == "EOF") sawEof = true;
  if (!sawEof) return Acad::eBadDxfFile;
  if (!simLayouts().empty()) return Acad::eInvalidInput;
  buildDefaultContents();
  AcDbBlockTableRecord* space = modelSpace(this);
  if (!space) return Acad::eBadDxfFile;
  std::string section, entity;
  // Layer 0 is used for entities that carry no code 8.
  std::wstring layer = L"0";
  double v[6] = {0, 0, 0, 0, 0, 0};
  // Emits the entity collected so far, then resets layer and coordinates so no value carries over
  // to the next entity.
  auto flush = [&] {
    if (section == "ENTITIES" && entity == "LINE")
      appendOn(this, space, new AcDbLine({v[0], v[1], v[2]}, {v[3], v[4], v[5]}), layer);
    if (section == "TABLES" && entity == "LAYER" && !layer.empty()) addLayer(this, layer);
    entity.clear();
    layer = L"0";
    for (double& d : v) d = 0;
  };
  std::string last;
  for (const auto& [code, value] : pairs) {
    if (code == 0) {
      // An entity is written only when the next code 0 arrives, so flush must run before ENDSEC
      // clears the section it belongs to.
      flush();
      // Section and table markers are not entities; entity stays cleared by the flush above.
      if (value == "SECTION" || value == "ENDSEC" || value == "EOF" || value == "TABLE" || value == "ENDTAB") {
        if (value == "ENDSEC") section.clear();
      } else {
        entity = value;
      }
      // last keeps the previous code-0 value so that a code 2 following SECTION is read as the
      // section name.
      last = value;
      continue;
    }
    if (code == 2 && last == "SECTION") {
      section = value;
      last.clear();
      continue;
    }
    // atof gives 0 for text that is not a number.
    double d = std::atof(value.c_str());
    switch (code) {
      case 8: layer = platform::base::gbkToWide(value); break;
      // Inside a LAYER table entry code 2 is the layer name, which flush then adds. Trace: 0
      // SECTION, 2 ENTITIES, 0 LINE, 8 Walls, 10 1, 20 2, 11 4, 21 6, 0 ENDSEC appends a line from
      // (1, 2, 0) to (4, 6, 0) on layer Walls.
      case 2: if (entity == "LAYER") layer = platform::base::gbkToWide(value); break;
      case 10: v[0] = d; break;
      case 20: v[1] = d; break;
      case 30: v[2] = d; break;
      case 11: v[3] = d; break;
      case 21: v[4] = d; break;
      case 31: v[5] = d; break;
      default: break;
    }
  }
  space->close();
  return Acad::eOk;
}

// Writes the KVXDWG form that readDwgFile reads: one line or body record per model-space entity of
// those kinds, other kinds skipped; layers appear only as each record's layer field.
Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName) const {
  std::ostringstream out;
  out << "KVXDWG 1\n";
  auto* table = static_cast<AcDbBlockTable*>(objects()[blockTable_.value()]);
  AcDbObjectId spaceId;
  if (table->getAt(ACDB_MODEL_SPACE, spaceId) != Acad::eOk) return Acad::eNoDatabase;
  auto* space = static_cast<AcDbBlockTableRecord*>(objects()[spaceId.value()]);
  for (const auto& id : space->simEntities()) {
    auto it = objects().find(id.value());
    // Ids missing from the object map and erased objects are skipped.
    if (it == objects().end() || it->second->isErased()) continue;
    auto* e = dynamic_cast<AcDbEntity*>(it->second);
    std::string layer = platform::base::wideToGbk(e->layer());
    if (auto* line = dynamic_cast<AcDbLine*>(e)) {
      auto a = line->startPoint(), b = line->endPoint();
      // Coordinates use the stream's default of six significant digits, so 1234.5678 is written as
      // 1234.57.
      out << "line " << layer << ' ' << a.x << ' ' << a.y << ' ' << a.z << ' ' << b.x << ' ' << b.y << ' ' << b.z
          << '\n';
    } else if (auto* body = dynamic_cast<AcDbBody*>(e)) {
      AcDbExtents ext;
      body->getGeomExtents(ext);
      // An empty body name is written as "body" because the reader expects a word in that place.
      std::string name = body->bodyName().empty() ? "body" : platform::base::wideToGbk(body->bodyName());
      out << "body " << layer << ' ' << name << ' ' << ext.minPoint().x << ' ' << ext.minPoint().y << ' '
          << ext.minPoint().z << ' ' << ext.maxPoint().x << ' ' << ext.maxPoint().y << ' ' << ext.maxPoint().z
          << '\n';
    }
  }
  // The text is written with writeFileAtomically; a failed write reports eFileNotFound.
  return platform::base::writeFileAtomically(fileName, out.str()) ? Acad::eOk : Acad::eFileNotFound;
}
