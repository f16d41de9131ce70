/*
 * Simulates the AutoCAD object database. Every object a database owns is listed in that database
 * and in the process-wide id map objects(), under an id taken from a process-wide counter. Objects
 * follow an open and close protocol: one writer or any number of readers, with closes counted.
 * Misuses are recorded through acadsim::recordMisuse instead of crashing. Most calls first ask
 * acadsim::call whether a scripted failure answers them. Symbol tables, dictionaries and block
 * records hold only ids. They reach their objects through the map, and their iterators walk a copy
 * of the ids taken when the iterator is made.
 */
#include "platform/cad/acad/acdb.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "platform/cad/acad/sim_state.h"

using acadsim::detail::narrow;
using acadsim::detail::objects;
using acadsim::detail::upper;

namespace {

// Logs the call; true when a scripted failure answers it, with its status.
bool failed(std::string_view call, Acad::ErrorStatus& es, nlohmann::json arguments = nlohmann::json::object()) {
  int status = 0;
  // acadsim::call returns false only when a scripted failure answers, and only then is es written.
  // Callers read es only after this returns true.
  if (acadsim::call(call, std::move(arguments), &status)) return false;
  es = static_cast<Acad::ErrorStatus>(status);
  return true;
}

// Gives the class name, " #" and the numeric id, e.g. "AcDbLine #12", for misuse records.
std::string describe(const AcDbObject* o) {
  return std::string(o->className()) + " #" + std::to_string(o->objectId().value());
}

}  // namespace

// ---- AcDbObject ------------------------------------------------------------------

AcDbObject::~AcDbObject() {
  // An owned object must be deleted by its database. Deleting it directly is recorded, and the
  // object is then taken out of the database's list and the id map so that the database's
  // destructor does not delete it again.
  if (db_) {
    acadsim::recordMisuse("deleted while its database owns it: " + describe(this));
    db_->simForget(this);
  }
}

void AcDbObject::simAttach(AcDbDatabase* db, AcDbObjectId id) {
  db_ = db;
  id_ = id;
}

// Sets the open state without any check; the database and the opening functions use it to drive
// the protocol.
void AcDbObject::simSetOpen(Mode mode, int readers) {
  mode_ = mode;
  readers_ = readers;
}

// An object outside any database, such as one not yet appended, may be changed freely. One in a
// database must be open for write, else the misuse is recorded and the caller refuses the change.
bool AcDbObject::writeEnabledOrMisuse(const char* operation) const {
  if (!db_ || mode_ == Mode::Write) return true;
  acadsim::recordMisuse(std::string(operation) + " on an object not open for write: " + describe(this));
  return false;
}

// Closing an object outside any database or one that is not open is recorded as a misuse, and the
// object is left as it was.
Acad::ErrorStatus AcDbObject::close() {
  if (!db_) {
    acadsim::recordMisuse("close of an object outside any database: " + std::string(className()));
    return Acad::eNotInDatabase;
  }
  switch (mode_) {
    case Mode::Closed:
      acadsim::recordMisuse("close of an object that is not open: " + describe(this));
      return Acad::eInvalidOpenState;
    case Mode::Read:
      // Readers are counted: after two read opens, the first close leaves the object open for read
      // and the second closes it.
      if (--readers_ <= 0) {
        readers_ = 0;
        mode_ = Mode::Closed;
      }
      return Acad::eOk;
    case Mode::Write:
      mode_ = Mode::Closed;
      return Acad::eOk;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  Acad::ErrorStatus es;
  // A scripted failure is checked before any state, so a test can make even a valid erase fail.
  if (failed("AcDbObject::erase", es)) return es;
  if (!db_) return Acad::eNotInDatabase;
  if (!writeEnabledOrMisuse("erase")) return Acad::eNotOpenForWrite;
  // Erasing an object that is already erased gives eWasErased; unerasing one that is not erased
  // gives eOk and changes nothing.
  if (erased_ == erasing) return erasing ? Acad::eWasErased : Acad::eOk;
  erased_ = erasing;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (mode_ == Mode::Write) return Acad::eWasOpenForWrite;
  if (mode_ != Mode::Read) return Acad::eInvalidOpenState;
  // Only the sole reader may upgrade; with two readers open, the other would be left reading an
  // object being written.
  if (readers_ > 1) return Acad::eWasOpenForRead;
  mode_ = Mode::Write;
  readers_ = 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (mode_ != Mode::Write) return Acad::eWasNotOpenForWrite;
  mode_ = Mode::Read;
  // After a downgrade the object counts as one reader, so one close closes it.
  readers_ = 1;
  return Acad::eOk;
}

// ---- entities ------------------------------------------------------------------------

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name) {
  // A null or empty name is refused before the write check, so bad input records no misuse. The
  // name is not checked against the layer table.
  if (!name || !*name) return Acad::eInvalidInput;
  if (!writeEnabledOrMisuse("setLayer")) return Acad::eNotOpenForWrite;
  layer_ = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d& m) {
  Acad::ErrorStatus es;
  if (failed("AcDbEntity::transformBy", es)) return es;
  if (!writeEnabledOrMisuse("transformBy")) return Acad::eNotOpenForWrite;
  applyTransform(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents& extents) const {
  std::vector<AcGePoint3d> points;
  collectPoints(points);
  // An entity with no points, e.g. a block reference to an empty block, gives eInvalidExtents and
  // leaves `extents` untouched.
  if (points.empty()) return Acad::eInvalidExtents;
  AcDbExtents e;
  for (const auto& p : points) e.addPoint(p);
  extents = e;
  return Acad::eOk;
}

void AcDbLine::collectPoints(std::vector<AcGePoint3d>& points) const {
  points.push_back(start_);
  points.push_back(end_);
}

AcDbEntity* AcDbLine::copyEntity() const {
  // The copy belongs to no database, so setLayer on it needs no open mode.
  auto* l = new AcDbLine(start_, end_);
  l->setLayer(layer().c_str());
  return l;
}

void AcDbLine::applyTransform(const AcGeMatrix3d& m) {
  start_.transformBy(m);
  end_.transformBy(m);
}

AcDbBody::AcDbBody(const AcGePoint3d& a, const AcGePoint3d& b, std::wstring name) : name_(std::move(name)) {
  // Bits 0, 1 and 2 of i choose b's x, y and z over a's, giving the eight box corners: i = 5
  // (binary 101) is (b.x, a.y, b.z).
  for (int i = 0; i < 8; ++i)
    corners_.emplace_back(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
}

void AcDbBody::collectPoints(std::vector<AcGePoint3d>& points) const {
  points.insert(points.end(), corners_.begin(), corners_.end());
}

AcDbEntity* AcDbBody::copyEntity() const {
  auto* b = new AcDbBody();
  b->corners_ = corners_;
  b->name_ = name_;
  b->setLayer(layer().c_str());
  return b;
}

void AcDbBody::applyTransform(const AcGeMatrix3d& m) {
  for (auto& c : corners_) c.transformBy(m);
}

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId block) : block_(block) {
  // The reference's placement starts as a pure translation to `position`.
  transform_.setToTranslation(position.asVector());
}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId block) {
  if (!writeEnabledOrMisuse("setBlockTableRecord")) return Acad::eNotOpenForWrite;
  block_ = block;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
  if (!writeEnabledOrMisuse("setPosition")) return Acad::eNotOpenForWrite;
  // Only the translation column is written; rotation and scale in the rest of the matrix stay as
  // they are.
  transform_.entry[0][3] = p.x;
  transform_.entry[1][3] = p.y;
  transform_.entry[2][3] = p.z;
  return Acad::eOk;
}

void AcDbBlockReference::collectPoints(std::vector<AcGePoint3d>& points) const {
  // The block's entities, looked at directly (the block may be open).
  auto it = objects().find(block_.value());
  if (it == objects().end()) return;
  auto* record = dynamic_cast<AcDbBlockTableRecord*>(it->second);
  if (!record) return;
  for (const auto& id : record->simEntities()) {
    auto e = objects().find(id.value());
    if (e == objects().end() || e->second->isErased()) continue;
    auto* entity = dynamic_cast<AcDbEntity*>(e->second);
    if (!entity || entity == this) continue;
    std::vector<AcGePoint3d> inner;
    entity->collectPoints(inner);
    for (auto& p : inner) points.push_back(p.transformBy(transform_));
  }
}

AcDbEntity* AcDbBlockReference::copyEntity() const {
  auto* r = new AcDbBlockReference();
  r->block_ = block_;
  r->transform_ = transform_;
  r->setLayer(layer().c_str());
  return r;
}

// The new matrix is applied after the reference's existing placement.
void AcDbBlockReference::applyTransform(const AcGeMatrix3d& m) { transform_.preMultBy(m); }

// ---- symbol tables --------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::getName(std::wstring& name) const {
  name = name_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  if (!writeEnabledOrMisuse("setName")) return Acad::eNotOpenForWrite;
  name_ = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setPathName(const ACHAR* path) {
  if (!writeEnabledOrMisuse("setPathName")) return Acad::eNotOpenForWrite;
  // A null path is stored as an empty one.
  path_ = path ? path : L"";
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::comments(ACHAR*& text) const {
  // Returns a malloc'd copy including the terminating NUL, which the caller owns and releases with
  // free().
  text = static_cast<ACHAR*>(std::malloc((comments_.size() + 1) * sizeof(ACHAR)));
  if (!text) return Acad::eOutOfMemory;
  std::wmemcpy(text, comments_.c_str(), comments_.size() + 1);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setComments(const ACHAR* text) {
  if (!writeEnabledOrMisuse("setComments")) return Acad::eNotOpenForWrite;
  comments_ = text ? text : L"";
  return Acad::eOk;
}

// A name starting with '*', e.g. "*U3", is anonymous, except the model space and paper space
// names.
bool AcDbBlockTableRecord::isAnonymous() const { return !name().empty() && name()[0] == L'*' && name() != ACDB_MODEL_SPACE && name() != ACDB_PAPER_SPACE; }

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  Acad::ErrorStatus es;
  // Checks run in this order: scripted failure, null entity, this record in a database, the entity
  // not yet in one, and this record open for write.
  if (failed("AcDbBlockTableRecord::appendAcDbEntity", es)) return es;
  if (!entity) return Acad::eInvalidInput;
  if (!database()) return Acad::eNotInDatabase;
  if (entity->database()) return Acad::eAlreadyInDb;
  if (!writeEnabledOrMisuse("appendAcDbEntity")) return Acad::eNotOpenForWrite;
  // simAdd leaves the entity open for write, so the caller must close it after a successful
  // append.
  id = database()->simAdd(entity);
  entities_.push_back(id);
  // Reactors hear of the entity only after its id is in the record's list.
  database()->simNotifyAppended(entity);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeleted) const {
  // The iterator copies the id list now, so entities appended later are not seen. The caller owns
  // and deletes the iterator.
  iterator = new AcDbBlockTableRecordIterator(entities_, skipDeleted);
  iterator->start(atBeginning);
  return Acad::eOk;
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skipDeleted_(skipDeleted) {}

void AcDbBlockTableRecordIterator::skip() {
  // With skipDeleted, ids whose object is erased or no longer in the map are passed over; without
  // it the iterator stops on every id.
  while (skipDeleted_ && pos_ < ids_.size()) {
    auto it = objects().find(ids_[pos_].value());
    if (it != objects().end() && !it->second->isErased()) break;
    ++pos_;
  }
}

void AcDbBlockTableRecordIterator::start(bool atBeginning) {
  // Starting with atBeginning false puts the iterator at the end, so done() is true at once.
  pos_ = atBeginning ? 0 : ids_.size();
  skip();
}

bool AcDbBlockTableRecordIterator::done() const { return pos_ >= ids_.size(); }

void AcDbBlockTableRecordIterator::step(bool, bool skipDeleted) {
  // The first argument is not used; skipDeleted replaces the iterator's setting for this and later
  // steps.
  skipDeleted_ = skipDeleted;
  if (pos_ < ids_.size()) ++pos_;
  skip();
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidInput;
  id = ids_[pos_];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErased) const {
  if (done()) return Acad::eInvalidInput;
  // Each successful call opens the entity, which the caller must close.
  return acdbOpenAcDbEntity(entity, ids_[pos_], mode, openErased);
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skipDeleted_(skipDeleted) {}

void AcDbSymbolTableIterator::skip() {
  while (skipDeleted_ && pos_ < ids_.size()) {
    auto it = objects().find(ids_[pos_].value());
    if (it != objects().end() && !it->second->isErased()) break;
    ++pos_;
  }
}

void AcDbSymbolTableIterator::start(bool atBeginning) {
  pos_ = atBeginning ? 0 : ids_.size();
  skip();
}

bool AcDbSymbolTableIterator::done() const { return pos_ >= ids_.size(); }

void AcDbSymbolTableIterator::step(bool, bool skipDeleted) {
  skipDeleted_ = skipDeleted;
  if (pos_ < ids_.size()) ++pos_;
  skip();
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  Acad::ErrorStatus es;
  // The scripted failure is checked even when the iterator is already done.
  if (failed("AcDbSymbolTableIterator::getRecordId", es)) return es;
  if (done()) return Acad::eInvalidInput;
  id = ids_[pos_];
  return Acad::eOk;
}

namespace {
AcDbSymbolTableRecord* recordOf(AcDbObjectId id) {
  auto it = objects().find(id.value());
  // Gives null for an id not in the map or one naming no symbol table record.
  return it == objects().end() ? nullptr : dynamic_cast<AcDbSymbolTableRecord*>(it->second);
}
}  // namespace

bool AcDbSymbolTable::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const {
  if (!name) return Acad::eInvalidInput;
  // Names compare case-insensitively and the first live match in insertion order wins, so "layer1"
  // finds "LAYER1". Erased records match only when getErased is true.
  std::wstring key = upper(name);
  for (const auto& rid : records_) {
    AcDbSymbolTableRecord* r = recordOf(rid);
    if (!r || (r->isErased() && !getErased)) continue;
    if (upper(r->name()) == key) {
      id = rid;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErased) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  // The erased flag is passed on, so a record found because it is erased can also be opened.
  return acdbOpenObject(record, id, mode, openErased);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  Acad::ErrorStatus es;
  // The call is logged under the table's class name, so a test scripts failures per kind of table.
  if (failed(std::string(className()) + "::add", es)) return es;
  if (!record || record->name().empty()) return Acad::eInvalidInput;
  if (record->database()) return Acad::eAlreadyInDb;
  if (!writeEnabledOrMisuse("add")) return Acad::eNotOpenForWrite;
  std::wstring name = record->name();
  // A block record named "*U" in any case takes the database's next anonymous name, "*U1", then
  // "*U2" and so on; these never collide. Any other name must be new, compared case-insensitively.
  if (dynamic_cast<AcDbBlockTableRecord*>(record) && upper(name) == L"*U") {
    name = database()->simNextAnonymousName(L"*U");
  } else if (has(name.c_str())) {
    return Acad::eDuplicateRecordName;
  }
  id = database()->simAdd(record);
  // The record must be open for write before setName, or setName would refuse it and record a
  // misuse. The record stays open for the caller to close.
  record->simSetOpen(AcDbObject::Mode::Write, 0);
  record->setName(name.c_str());
  records_.push_back(id);
  database()->simNotifyAppended(record);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const {
  iterator = new AcDbSymbolTableIterator(records_, skipDeleted);
  iterator->start(atBeginning);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTable::getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErased) const {
  record = nullptr;
  Acad::ErrorStatus es;
  // Logs the name and mode with the call, so a test can script a failure for one block and one
  // mode.
  if (failed("AcDbBlockTable::getAt", es,
             {{"name", narrow(name ? name : L"")}, {"mode", mode == AcDb::kForWrite ? "write" : "read"}}))
    return es;
  AcDbObjectId id;
  es = AcDbSymbolTable::getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(record, id, mode, openErased);
}

Acad::ErrorStatus AcDbLayerTable::getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErased) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(record, id, mode, openErased);
}

// ---- dictionaries and groups ----------------------------------------------------------------

AcDbDictionaryIterator::AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries)
    : entries_(std::move(entries)) {}

// Past the end, name() gives null and objectId() the null id.
const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : entries_[pos_].first.c_str(); }
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : entries_[pos_].second; }
bool AcDbDictionaryIterator::next() {
  // Returns whether a current entry remains after the step.
  if (!done()) ++pos_;
  return !done();
}
bool AcDbDictionaryIterator::done() const { return pos_ >= entries_.size(); }

bool AcDbDictionary::has(const ACHAR* key) const {
  AcDbObjectId id;
  return getAt(key, id) == Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const {
  if (!key) return Acad::eInvalidInput;
  std::wstring k = upper(key);
  for (const auto& [name, oid] : entries_) {
    auto it = objects().find(oid.value());
    // Entries whose object is erased are skipped; keys compare case-insensitively.
    if (it != objects().end() && it->second->isErased()) continue;
    if (upper(name) == k) {
      id = oid;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& object, AcDb::OpenMode mode) const {
  object = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(key, id);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(object, id, mode);
}

Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* key, AcDbObject* object, AcDbObjectId& id) {
  Acad::ErrorStatus es;
  if (failed("AcDbDictionary::setAt", es)) return es;
  if (!object || !key) return Acad::eInvalidInput;
  std::wstring k = key;
  // An empty key, or one holding any listed character such as "a/b", is refused before the
  // duplicate check.
  if (k.empty() || k.find_first_of(L"<>/\\\":;?,|=`") != std::wstring::npos) return Acad::eInvalidKey;
  if (has(key)) return Acad::eDuplicateKey;
  if (object->database()) return Acad::eAlreadyInDb;
  if (!writeEnabledOrMisuse("setAt")) return Acad::eNotOpenForWrite;
  id = database()->simAdd(object);
  // The new entry's object is left open for write, for the caller to close.
  object->simSetOpen(AcDbObject::Mode::Write, 0);
  entries_.emplace_back(k, id);
  database()->simNotifyAppended(object);
  return Acad::eOk;
}

AcDbDictionaryIterator* AcDbDictionary::newIterator() const {
  // Only entries whose object is still in the map and not erased are copied in; the caller owns
  // and deletes the iterator.
  std::vector<std::pair<std::wstring, AcDbObjectId>> live;
  for (const auto& e : entries_) {
    auto it = objects().find(e.second.value());
    if (it != objects().end() && !it->second->isErased()) live.push_back(e);
  }
  return new AcDbDictionaryIterator(std::move(live));
}

Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
  if (!writeEnabledOrMisuse("AcDbGroup::append")) return Acad::eNotOpenForWrite;
  // Ids are not checked for duplicates, so appending one twice lists it twice.
  if (id.isNull()) return Acad::eNullObjectId;
  members_.push_back(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
  for (const auto& id : ids) {
    // Stops at the first refusal; the ids appended before it stay in the group.
    Acad::ErrorStatus es = append(id);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

// ---- reactors --------------------------------------------------------------------------------

void AcDbDatabaseReactor::objectAppended(const AcDbDatabase*, const AcDbObject*) {}
// The default reactor handlers do nothing; a reactor overrides those it needs.
void AcDbDatabaseReactor::objectUnAppended(const AcDbDatabase*, const AcDbObject*) {}
void AcDbDatabaseReactor::objectReAppended(const AcDbDatabase*, const AcDbObject*) {}
void AcDbDatabaseReactor::objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) {}
void AcDbDatabaseReactor::objectModified(const AcDbDatabase*, const AcDbObject*) {}
void AcDbDatabaseReactor::objectErased(const AcDbDatabase*, const AcDbObject*, bool) {}
void AcDbDatabaseReactor::goodbye(const AcDbDatabase*) {}

// ---- the database ------------------------------------------------------------------------------

namespace {

template <class T>
T* makeResident(AcDbDatabase* db, AcDbObjectId& id, T* object) {
  // The object comes back attached and open for write, as simAdd leaves it.
  id = db->simAdd(object);
  return object;
}

}  // namespace

// The second constructor argument is not used.
AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) { buildTables(buildDefaultDrawing); }

void AcDbDatabase::buildTables(bool defaultDrawing) {
  auto* blocks = makeResident(this, blockTable_, new AcDbBlockTable());
  auto* layers = makeResident(this, layerTable_, new AcDbLayerTable());
  auto* groups = makeResident(this, groups_, new AcDbDictionary());
  auto* styles = makeResident(this, visualStyles_, new AcDbDictionary());
  for (AcDbObject* o : std::initializer_list<AcDbObject*>{blocks, layers, groups, styles})
    o->simSetOpen(AcDbObject::Mode::Closed, 0);
  if (defaultDrawing) buildDefaultContents();
}

void AcDbDatabase::buildDefaultContents() {
  auto* blocks = static_cast<AcDbBlockTable*>(objects()[blockTable_.value()]);
  auto* layers = static_cast<AcDbLayerTable*>(objects()[layerTable_.value()]);
  // The tables are opened by setting their state directly, not through acdbOpenObject, because add
  // requires the table open for write.
  blocks->simSetOpen(AcDbObject::Mode::Write, 0);
  for (const ACHAR* name : {ACDB_MODEL_SPACE, ACDB_PAPER_SPACE}) {
    auto* r = new AcDbBlockTableRecord();
    r->setName(name);
    blocks->add(r);
    r->close();
  }
  blocks->simSetOpen(AcDbObject::Mode::Closed, 0);
  layers->simSetOpen(AcDbObject::Mode::Write, 0);
  auto* zero = new AcDbLayerTableRecord();
  zero->setName(L"0");
  layers->add(zero);
  zero->close();
  layers->simSetOpen(AcDbObject::Mode::Closed, 0);
  AcDbDictionary* dict = nullptr;
  // The default drawing has five visual styles, with "2dWireframe" as the viewport's, and the
  // layouts Model, Layout1 and Layout2 with Model current.
  if (acdbOpenObject(dict, visualStyles_, AcDb::kForWrite) == Acad::eOk) {
    for (const ACHAR* name : {L"2dWireframe", L"3dWireframe", L"3D Hidden", L"Realistic", L"Conceptual"}) {
      AcDbObjectId id;
      auto* style = new AcDbVisualStyle();
      dict->setAt(name, style, id);
      style->close();
      if (std::wstring(name) == L"2dWireframe") visualStyle_ = id;
    }
    dict->close();
  }
  layouts_ = {L"Model", L"Layout1", L"Layout2"};
  currentLayout_ = L"Model";
}

AcDbDatabase::~AcDbDatabase() {
  // With destroying_ set, the objects' own destructors no longer edit the lists. Reactors hear
  // goodbye before any object goes.
  destroying_ = true;
  for (auto* r : reactors_) r->goodbye(this);
  std::vector<AcDbObject*> all;
  // The list is swapped out before the loop so deleting objects cannot disturb it. Each id leaves
  // the process-wide map and each object is detached before its delete.
  all.swap(objects_);
  for (AcDbObject* o : all) {
    objects().erase(o->objectId().value());
    o->simDetachForDestruction();
    delete o;
  }
}

AcDbObjectId AcDbDatabase::simAdd(AcDbObject* object) {
  // Ids come from a process-wide counter, so no two objects of any databases share one.
  AcDbObjectId id = AcDbObjectId::fromValue(acadsim::detail::nextObjectId());
  object->simAttach(this, id);
  object->simSetOpen(AcDbObject::Mode::Write, 0);
  objects_.push_back(object);
  objects()[id.value()] = object;
  return id;
}

void AcDbDatabase::simForget(AcDbObject* object) {
  // During destruction the destructor removes the entries itself, so nothing is done here.
  if (destroying_) return;
  objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
  objects().erase(object->objectId().value());
}

void AcDbDatabase::simNotifyAppended(const AcDbObject* object) const {
  // A copy is walked, so a reactor that adds or removes reactors while handling the call does not
  // upset the loop.
  auto copy = reactors_;
  for (auto* r : copy) r->objectAppended(this, object);
}

std::wstring AcDbDatabase::simNextAnonymousName(const std::wstring& prefix) {
  // Counters are kept per prefix and start at 1: the first "*U" name is "*U1".
  return prefix + std::to_wstring(++anonymousCounters_[prefix]);
}

namespace {

template <class T>
Acad::ErrorStatus openTable(std::string_view call, AcDbObjectId id, T*& table, AcDb::OpenMode mode) {
  table = nullptr;
  Acad::ErrorStatus es;
  // The table is opened only after the scripted-failure check, and the call is logged with its
  // mode.
  if (failed(call, es, {{"mode", mode == AcDb::kForWrite ? "write" : "read"}})) return es;
  return acdbOpenObject(table, id, mode);
}

}  // namespace

Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return openTable("AcDbDatabase::getBlockTable", blockTable_, table, mode);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return openTable("AcDbDatabase::getLayerTable", layerTable_, table, mode);
}
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return getSymbolTable(table, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return getSymbolTable(table, mode);
}
Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return openTable("AcDbDatabase::getGroupDictionary", groups_, dictionary, mode);
}
Acad::ErrorStatus AcDbDatabase::getVisualStyleDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return openTable("AcDbDatabase::getVisualStyleDictionary", visualStyles_, dictionary, mode);
}

// Makes a block named blockName from the source's model space. Non-entities and erased entities
// are skipped, and each other entity is copied. Each source layer whose name is missing here is
// added by name. Failures while copying layers are ignored.
Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const ACHAR* blockName, AcDbDatabase* source,
                                       bool) {
  Acad::ErrorStatus es;
  if (failed("AcDbDatabase::insert", es, {{"name", narrow(blockName ? blockName : L"")}})) return es;
  if (!source || !blockName || !*blockName) return Acad::eInvalidInput;
  AcDbBlockTable* sourceTable = nullptr;
  es = acdbOpenObject(sourceTable, source->blockTable_, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbBlockTableRecord* sourceSpace = nullptr;
  // The source model space stays open for read until the end and is closed on every early return
  // below.
  es = sourceTable->getAt(ACDB_MODEL_SPACE, sourceSpace, AcDb::kForRead);
  sourceTable->close();
  if (es != Acad::eOk) return es;
  AcDbBlockTable* table = nullptr;
  es = acdbOpenObject(table, blockTable_, AcDb::kForWrite);
  if (es != Acad::eOk) {
    sourceSpace->close();
    return es;
  }
  if (table->has(blockName)) {
    table->close();
    sourceSpace->close();
    return Acad::eDuplicateRecordName;
  }
  auto* record = new AcDbBlockTableRecord();
  record->setName(blockName);
  es = table->add(blockId, record);
  table->close();
  if (es != Acad::eOk) {
    // The record failed to join the database, so deleting it directly records no misuse.
    delete record;
    sourceSpace->close();
    return es;
  }
  for (const auto& id : sourceSpace->simEntities()) {
    auto it = objects().find(id.value());
    if (it == objects().end() || it->second->isErased()) continue;
    if (auto* e = dynamic_cast<AcDbEntity*>(it->second)) {
      AcDbEntity* copy = e->copyEntity();
      // The record is still open for write from add; a copy the record refuses is deleted, as it
      // belongs to no database.
      if (record->appendAcDbEntity(copy) == Acad::eOk) copy->close();
      else delete copy;
    }
  }
  // Layers of the inserted entities come along.
  AcDbLayerTable* sourceLayers = nullptr;
  AcDbLayerTable* layers = nullptr;
  if (acdbOpenObject(sourceLayers, source->layerTable_, AcDb::kForRead) == Acad::eOk) {
    if (acdbOpenObject(layers, layerTable_, AcDb::kForWrite) == Acad::eOk) {
      for (const auto& lid : sourceLayers->simRecords()) {
        AcDbSymbolTableRecord* l = recordOf(lid);
        if (!l || layers->has(l->name().c_str())) continue;
        auto* copy = new AcDbLayerTableRecord();
        copy->setName(l->name().c_str());
        if (layers->add(copy) == Acad::eOk) copy->close();
        else delete copy;
      }
      layers->close();
    }
    sourceLayers->close();
  }
  record->close();
  sourceSpace->close();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::addReactor(AcDbDatabaseReactor* reactor) const {
  // Logged before any check, so a null reactor is logged too. A reactor added twice is kept once.
  acadsim::note("AcDbDatabase::addReactor");
  if (!reactor) return Acad::eInvalidInput;
  if (std::find(reactors_.begin(), reactors_.end(), reactor) == reactors_.end()) reactors_.push_back(reactor);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::removeReactor(AcDbDatabaseReactor* reactor) const {
  acadsim::note("AcDbDatabase::removeReactor");
  auto it = std::find(reactors_.begin(), reactors_.end(), reactor);
  // Removing a reactor that is not registered gives eKeyNotFound.
  if (it == reactors_.end()) return Acad::eKeyNotFound;
  reactors_.erase(it);
  return Acad::eOk;
}

// ---- opening by id ---------------------------------------------------------------------------------

Acad::ErrorStatus acdbOpenObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  object = nullptr;
  // Rules in order: a null id gives eNullObjectId, an unknown id gives eKeyNotFound, and an erased
  // object gives eWasErased unless openErased is set. An object open for write refuses every open;
  // a write open also needs no readers. On any failure `object` is null.
  if (id.isNull()) return Acad::eNullObjectId;
  auto it = objects().find(id.value());
  if (it == objects().end()) return Acad::eKeyNotFound;
  AcDbObject* o = it->second;
  if (o->isErased() && !openErased) return Acad::eWasErased;
  using Mode = AcDbObject::Mode;
  if (o->openMode() == Mode::Write) return Acad::eWasOpenForWrite;
  if (mode == AcDb::kForWrite) {
    if (o->openMode() == Mode::Read) return Acad::eWasOpenForRead;
    o->simSetOpen(Mode::Write, 0);
  } else {
    // Each read open adds one reader, which one close must match.
    o->simSetOpen(Mode::Read, o->simReaders() + 1);
  }
  object = o;
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject<AcDbEntity>(entity, id, mode, openErased);
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id) {
  acadsim::note("acdbGetAdsName");
  if (id.isNull() || !objects().count(id.value())) return Acad::eInvalidInput;
  // An ads name holds the id in the first slot and 0 in the second: id 42 gives {42, 0}.
  name[0] = static_cast<int64_t>(id.value());
  name[1] = 0;
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  // The reverse of acdbGetAdsName: a nonzero second slot or an unknown id is refused.
  if (name[1] != 0 || !objects().count(static_cast<uint64_t>(name[0]))) return Acad::eInvalidInput;
  id = AcDbObjectId::fromValue(static_cast<uint64_t>(name[0]));
  return Acad::eOk;
}

int acdbEntDel(const ads_name name) {
  acadsim::note("acdbEntDel");
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return RTERROR;
  AcDbObject* o = objects()[id.value()];
  if (!dynamic_cast<AcDbEntity*>(o) || o->openMode() != AcDbObject::Mode::Closed) return RTERROR;
  // Toggles the erased flag, so calling it twice restores the entity. Only a closed entity is
  // accepted.
  o->simSetErased(!o->isErased());
  return RTNORM;
}

// ---- host application services ------------------------------------------------------------------------

namespace {
// A null database means the working database of the current document, itself null when no document
// is open.
AcDbDatabase* orWorking(AcDbDatabase* db) { return db ? db : acdbHostApplicationServices()->workingDatabase(); }
}  // namespace

Acad::ErrorStatus acdbSetViewportVisualStyle(AcDbObjectId visualStyleId) {
  acadsim::note("acdbSetViewportVisualStyle");
  AcDbDatabase* db = orWorking(nullptr);
  if (!db) return Acad::eNoDatabase;
  auto it = objects().find(visualStyleId.value());
  // Only an id naming a visual style is accepted.
  if (it == objects().end() || !dynamic_cast<AcDbVisualStyle*>(it->second)) return Acad::eInvalidInput;
  db->simSetVisualStyle(visualStyleId);
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetViewportVisualStyle(AcDbObjectId& visualStyleId) {
  AcDbDatabase* db = orWorking(nullptr);
  if (!db) return Acad::eNoDatabase;
  visualStyleId = db->simVisualStyle();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayoutManager::setCurrentLayout(const ACHAR* name, AcDbDatabase* db) {
  acadsim::note("AcDbLayoutManager::setCurrentLayout", {{"name", narrow(name ? name : L"")}});
  db = orWorking(db);
  if (!db) return Acad::eNoDatabase;
  if (!name) return Acad::eInvalidInput;
  for (const auto& l : db->simLayouts()) {
    // Names match case-insensitively, but the layout's own spelling is stored as current;
    // switching also leaves the model space viewport.
    if (upper(l) == upper(name)) {
      db->simSetCurrentLayout(l);
      db->simSetModelSpaceViewport(false);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbLayoutManager::createLayout(const ACHAR* name, AcDbObjectId& layoutId,
                                                  AcDbObjectId& blockTableRecordId, AcDbDatabase* db) {
  Acad::ErrorStatus es;
  if (failed("AcDbLayoutManager::createLayout", es, {{"name", narrow(name ? name : L"")}})) return es;
  db = orWorking(db);
  if (!db) return Acad::eNoDatabase;
  if (!name || !*name) return Acad::eInvalidInput;
  if (layoutExists(name, db)) return Acad::eDuplicateKey;
  // Only the name is recorded; no layout or block record object is made, so both ids come back
  // null.
  db->simLayouts().push_back(name);
  layoutId.setNull();
  blockTableRecordId.setNull();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayoutManager::deleteLayout(const ACHAR* name, AcDbDatabase* db) {
  acadsim::note("AcDbLayoutManager::deleteLayout", {{"name", narrow(name ? name : L"")}});
  db = orWorking(db);
  if (!db) return Acad::eNoDatabase;
  // "Model" in any case cannot be deleted, and neither can the current layout.
  if (!name || upper(name) == L"MODEL") return Acad::eInvalidInput;
  auto& layouts = db->simLayouts();
  for (auto it = layouts.begin(); it != layouts.end(); ++it) {
    if (upper(*it) == upper(name)) {
      if (upper(db->simCurrentLayout()) == upper(name)) return Acad::eInvalidLayout;
      layouts.erase(it);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

bool AcDbLayoutManager::layoutExists(const ACHAR* name, const AcDbDatabase* db) const {
  if (!db) db = orWorking(nullptr);
  if (!db || !name) return false;
  for (const auto& l : db->simLayouts())
    if (upper(l) == upper(name)) return true;
  return false;
}

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const {
  auto& s = acadsim::detail::state();
  // Follows the current document, so it is null after closeAllDocuments.
  return s.current ? s.current->database() : nullptr;
}

AcDbLayoutManager* AcDbHostApplicationServices::layoutManager() const {
  static AcDbLayoutManager manager;
  // One manager serves for the whole process; it is hidden while setLayoutManagerAvailable(false)
  // holds.
  return acadsim::detail::state().layoutManagerAvailable ? &manager : nullptr;
}

AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices services;
  return &services;
}
