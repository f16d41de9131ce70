// The simulated AutoCAD's drawing database: objects opened and closed by id,
// entities (lines, ACIS bodies, block references), the block and layer
// tables, dictionaries and groups, database reactors, the working database
// and its layout manager.
//
// Ownership follows the SDK: a new object belongs to its maker until it is
// added to a database (appended to a block record, added to a table or a
// dictionary); from then on the database owns it, and the maker only closes
// it. An object is opened by id for read (several readers) or for write (one
// writer), and must be closed before it can be opened for write again.
// Changing an object that lives in a database needs it open for write.
// Mistakes of that kind (closing an object that is not open, changing an
// object opened for read, deleting an object that a database owns) are
// recorded as misuses (acadsim::misuses) so that tests can insist on none.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/acad/acad_core.h"
#include "platform/cad/acad/acge.h"

class AcDbDatabase;

class SIMACAD_API AcRxObject {
 public:
  virtual ~AcRxObject() = default;
};

class SIMACAD_API AcDbObject : public AcRxObject {
 public:
  AcDbObject() = default;
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;

  AcDbObjectId objectId() const { return id_; }
  AcDbDatabase* database() const { return db_; }
  Acad::ErrorStatus close();
  Acad::ErrorStatus erase(bool erasing = true);
  bool isErased() const { return erased_; }
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const { return mode_ != Mode::Closed; }
  bool isWriteEnabled() const { return mode_ == Mode::Write; }
  // The class name, as the JSON state shows it.
  virtual const char* className() const { return "AcDbObject"; }

  // Simulation internals.
  enum class Mode { Closed, Read, Write };
  Mode openMode() const { return mode_; }
  void simAttach(AcDbDatabase* db, AcDbObjectId id);
  void simSetOpen(Mode mode, int readers);
  int simReaders() const { return readers_; }
  void simSetErased(bool erased) { erased_ = erased; }
  void simDetachForDestruction() { db_ = nullptr; }

 protected:
  // True when the object may change: not in a database, or open for write.
  // Otherwise records a misuse.
  bool writeEnabledOrMisuse(const char* operation) const;

 private:
  AcDbObjectId id_;
  AcDbDatabase* db_ = nullptr;
  Mode mode_ = Mode::Closed;
  int readers_ = 0;
  bool erased_ = false;
};

class SIMACAD_API AcDbEntity : public AcDbObject {
 public:
  const char* className() const override { return "AcDbEntity"; }
  std::wstring layer() const { return layer_; }
  Acad::ErrorStatus setLayer(const ACHAR* name);
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m);
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  // The points whose box is the entity's extents, in world coordinates.
  virtual void collectPoints(std::vector<AcGePoint3d>& points) const = 0;
  // A copy outside any database, for inserting one database into another.
  virtual AcDbEntity* copyEntity() const = 0;

 protected:
  virtual void applyTransform(const AcGeMatrix3d& m) = 0;

 private:
  std::wstring layer_ = L"0";
};

class SIMACAD_API AcDbLine : public AcDbEntity {
 public:
  AcDbLine() = default;
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : start_(start), end_(end) {}
  const char* className() const override { return "AcDbLine"; }
  AcGePoint3d startPoint() const { return start_; }
  AcGePoint3d endPoint() const { return end_; }
  void collectPoints(std::vector<AcGePoint3d>& points) const override;
  AcDbEntity* copyEntity() const override;

 protected:
  void applyTransform(const AcGeMatrix3d& m) override;

 private:
  AcGePoint3d start_, end_;
};

// An ACIS body. The simulation keeps the corners of the body's box, so its
// extents follow every transformation exactly.
class SIMACAD_API AcDbBody : public AcDbEntity {
 public:
  AcDbBody() = default;
  AcDbBody(const AcGePoint3d& min, const AcGePoint3d& max, std::wstring name = {});
  const char* className() const override { return "AcDbBody"; }
  const std::wstring& bodyName() const { return name_; }
  void collectPoints(std::vector<AcGePoint3d>& points) const override;
  AcDbEntity* copyEntity() const override;
  // Reads the bodies of an ACIS text file (acadsim's small format, see
  // docs/platform.md) into new bodies that belong to the caller.
  static Acad::ErrorStatus acisIn(const ACHAR* fileName, AcDbVoidPtrArray& entities);

 protected:
  void applyTransform(const AcGeMatrix3d& m) override;

 private:
  std::vector<AcGePoint3d> corners_;
  std::wstring name_;
};

class SIMACAD_API AcDbBlockReference : public AcDbEntity {
 public:
  AcDbBlockReference() = default;
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
  const char* className() const override { return "AcDbBlockReference"; }
  AcDbObjectId blockTableRecord() const { return block_; }
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId block);
  AcGePoint3d position() const {
    return {transform_.entry[0][3], transform_.entry[1][3], transform_.entry[2][3]};
  }
  Acad::ErrorStatus setPosition(const AcGePoint3d& position);
  AcGeMatrix3d blockTransform() const { return transform_; }
  void collectPoints(std::vector<AcGePoint3d>& points) const override;
  AcDbEntity* copyEntity() const override;

 protected:
  void applyTransform(const AcGeMatrix3d& m) override;

 private:
  AcDbObjectId block_;
  AcGeMatrix3d transform_;
};

// ---- symbol tables -----------------------------------------------------------
class SIMACAD_API AcDbSymbolTableRecord : public AcDbObject {
 public:
  const char* className() const override { return "AcDbSymbolTableRecord"; }
  Acad::ErrorStatus getName(std::wstring& name) const;
  const std::wstring& name() const { return name_; }
  Acad::ErrorStatus setName(const ACHAR* name);

 private:
  std::wstring name_;
};

class AcDbBlockTableRecordIterator;

class SIMACAD_API AcDbBlockTableRecord : public AcDbSymbolTableRecord {
 public:
  const char* className() const override { return "AcDbBlockTableRecord"; }
  Acad::ErrorStatus setPathName(const ACHAR* path);
  const std::wstring& pathName() const { return path_; }
  // The block's description: a copy in `text` that the caller frees with
  // acutDelString.
  Acad::ErrorStatus comments(ACHAR*& text) const;
  Acad::ErrorStatus setComments(const ACHAR* text);
  bool isAnonymous() const;
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  const std::vector<AcDbObjectId>& simEntities() const { return entities_; }

 private:
  std::wstring path_, comments_;
  std::vector<AcDbObjectId> entities_;
};

class SIMACAD_API AcDbBlockTableRecordIterator {
 public:
  AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);
  void start(bool atBeginning = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased = false) const;

 private:
  void skip();
  std::vector<AcDbObjectId> ids_;
  size_t pos_ = 0;
  bool skipDeleted_ = true;
};

class SIMACAD_API AcDbLayerTableRecord : public AcDbSymbolTableRecord {
 public:
  const char* className() const override { return "AcDbLayerTableRecord"; }
};

class SIMACAD_API AcDbSymbolTableIterator {
 public:
  explicit AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);
  void start(bool atBeginning = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;

 private:
  void skip();
  std::vector<AcDbObjectId> ids_;
  size_t pos_ = 0;
  bool skipDeleted_ = true;
};

class SIMACAD_API AcDbSymbolTable : public AcDbObject {
 public:
  const char* className() const override { return "AcDbSymbolTable"; }
  bool has(const ACHAR* name) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
  // Adds a new record (open for write afterwards; the caller closes it). A
  // block named "*U" gets the next anonymous name "*U<n>".
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  const std::vector<AcDbObjectId>& simRecords() const { return records_; }

 private:
  std::vector<AcDbObjectId> records_;
};

class SIMACAD_API AcDbBlockTable : public AcDbSymbolTable {
 public:
  const char* className() const override { return "AcDbBlockTable"; }
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
};

class SIMACAD_API AcDbLayerTable : public AcDbSymbolTable {
 public:
  const char* className() const override { return "AcDbLayerTable"; }
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
};

constexpr const ACHAR* ACDB_MODEL_SPACE = L"*Model_Space";
constexpr const ACHAR* ACDB_PAPER_SPACE = L"*Paper_Space";

// ---- dictionaries and groups --------------------------------------------------
class SIMACAD_API AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries);
  const ACHAR* name() const;
  AcDbObjectId objectId() const;
  bool next();
  bool done() const;

 private:
  std::vector<std::pair<std::wstring, AcDbObjectId>> entries_;
  size_t pos_ = 0;
};

// Keys compare without regard to case. A key that is empty or holds one of
// <>/\":;?,|=` is refused (eInvalidKey); a key already present is refused too
// (eDuplicateKey).
class SIMACAD_API AcDbDictionary : public AcDbObject {
 public:
  const char* className() const override { return "AcDbDictionary"; }
  bool has(const ACHAR* key) const;
  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& object, AcDb::OpenMode mode) const;
  // Adds a new object under the key; it is open for write afterwards.
  Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* object, AcDbObjectId& id);
  AcDbDictionaryIterator* newIterator() const;
  int numEntries() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<std::pair<std::wstring, AcDbObjectId>> entries_;
};

class SIMACAD_API AcDbGroup : public AcDbObject {
 public:
  const char* className() const override { return "AcDbGroup"; }
  Acad::ErrorStatus append(AcDbObjectId id);
  Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
  const std::vector<AcDbObjectId>& simMembers() const { return members_; }

 private:
  std::vector<AcDbObjectId> members_;
};

class SIMACAD_API AcDbVisualStyle : public AcDbObject {
 public:
  const char* className() const override { return "AcDbVisualStyle"; }
};

// ---- reactors -------------------------------------------------------------------
class SIMACAD_API AcDbDatabaseReactor : public AcRxObject {
 public:
  virtual void objectAppended(const AcDbDatabase* db, const AcDbObject* object);
  virtual void objectUnAppended(const AcDbDatabase* db, const AcDbObject* object);
  virtual void objectReAppended(const AcDbDatabase* db, const AcDbObject* object);
  virtual void objectOpenedForModify(const AcDbDatabase* db, const AcDbObject* object);
  virtual void objectModified(const AcDbDatabase* db, const AcDbObject* object);
  virtual void objectErased(const AcDbDatabase* db, const AcDbObject* object, bool erased = true);
  virtual void goodbye(const AcDbDatabase* db);
};

// ---- the database -------------------------------------------------------------------
class SIMACAD_API AcDbDatabase : public AcRxObject {
 public:
  // With buildDefaultDrawing the database holds model and paper space, the
  // layer "0", the group and visual-style dictionaries and the layouts
  // "Model" and "Layout1"; without it, only empty tables, ready for a read.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  Acad::ErrorStatus getVisualStyleDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  AcDbObjectId blockTableId() const { return blockTable_; }
  AcDbObjectId layerTableId() const { return layerTable_; }
  AcDbObjectId groupDictionaryId() const { return groups_; }

  // Reads a drawing file into this database, which must be empty (made
  // without the default drawing). DWG files are in acadsim's own text form,
  // DXF files in the exchange format's group-code form (lines only).
  Acad::ErrorStatus readDwgFile(const ACHAR* fileName, int shareMode = 0x40,
                                bool allowCPConversion = false, const wchar_t* password = nullptr);
  Acad::ErrorStatus dxfIn(const ACHAR* fileName, const ACHAR* logFileName = nullptr);
  // Writes model space in the DWG text form (for fixtures and the demo).
  Acad::ErrorStatus saveAs(const ACHAR* fileName) const;
  // Copies the model space of `source` into a new block of this database
  // named `blockName` (eDuplicateRecordName when that name is taken).
  Acad::ErrorStatus insert(AcDbObjectId& blockId, const ACHAR* blockName, AcDbDatabase* source,
                           bool preserveSourceDatabase = true);

  Acad::ErrorStatus addReactor(AcDbDatabaseReactor* reactor) const;
  Acad::ErrorStatus removeReactor(AcDbDatabaseReactor* reactor) const;

  // The current viewport's visual style (null until one is set).
  AcDbObjectId simVisualStyle() const { return visualStyle_; }
  void simSetVisualStyle(AcDbObjectId id) { visualStyle_ = id; }

  // Layouts: names in order; the current one; "Model" is the model tab.
  std::vector<std::wstring>& simLayouts() { return layouts_; }
  const std::vector<std::wstring>& simLayouts() const { return layouts_; }
  std::wstring simCurrentLayout() const { return currentLayout_; }
  void simSetCurrentLayout(std::wstring name) { currentLayout_ = std::move(name); }
  bool simInModelSpaceViewport() const { return mspace_; }
  void simSetModelSpaceViewport(bool on) { mspace_ = on; }
  // The named view the current viewport looks along ("top", ...; empty: not set).
  const std::wstring& simView() const { return view_; }
  void simSetView(std::wstring name) { view_ = std::move(name); }

  // Simulation internals: making objects resident, the object store.
  AcDbObjectId simAdd(AcDbObject* object);
  void simForget(AcDbObject* object);
  void simNotifyAppended(const AcDbObject* object) const;
  std::wstring simNextAnonymousName(const std::wstring& prefix);
  const std::vector<AcDbObject*>& simObjects() const { return objects_; }

 private:
  void buildTables(bool defaultDrawing);
  void buildDefaultContents();
  AcDbObjectId blockTable_, layerTable_, groups_, visualStyles_;
  AcDbObjectId visualStyle_;
  std::vector<AcDbObject*> objects_;
  mutable std::vector<AcDbDatabaseReactor*> reactors_;
  std::map<std::wstring, int> anonymousCounters_;
  std::vector<std::wstring> layouts_;
  std::wstring currentLayout_ = L"Model";
  bool mspace_ = false;
  std::wstring view_;
  bool destroying_ = false;
};

// ---- opening by id -------------------------------------------------------------------
SIMACAD_API Acad::ErrorStatus acdbOpenObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode,
                                             bool openErased = false);
SIMACAD_API Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                                 bool openErased = false);

// Opens an object as a given class; eNotApplicable when it is another.
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  object = nullptr;
  AcDbObject* base = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(base, id, mode, openErased);
  if (es != Acad::eOk) return es;
  object = dynamic_cast<T*>(base);
  if (!object) {
    base->close();
    return Acad::eNotApplicable;
  }
  return Acad::eOk;
}

SIMACAD_API Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
SIMACAD_API Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
// Erases the entity, or brings an erased one back. RTNORM or RTERROR.
SIMACAD_API int acdbEntDel(const ads_name name);

SIMACAD_API Acad::ErrorStatus acdbSetViewportVisualStyle(AcDbObjectId visualStyleId);
SIMACAD_API Acad::ErrorStatus acdbGetViewportVisualStyle(AcDbObjectId& visualStyleId);

// ---- host application services --------------------------------------------------------
class SIMACAD_API AcDbLayoutManager {
 public:
  Acad::ErrorStatus setCurrentLayout(const ACHAR* name, AcDbDatabase* db = nullptr);
  Acad::ErrorStatus createLayout(const ACHAR* name, AcDbObjectId& layoutId, AcDbObjectId& blockTableRecordId,
                                 AcDbDatabase* db = nullptr);
  Acad::ErrorStatus deleteLayout(const ACHAR* name, AcDbDatabase* db = nullptr);
  bool layoutExists(const ACHAR* name, const AcDbDatabase* db = nullptr) const;
};

class SIMACAD_API AcDbHostApplicationServices {
 public:
  // The current document's database; null without a document.
  AcDbDatabase* workingDatabase() const;
  // Null when the test has taken the layout manager away.
  AcDbLayoutManager* layoutManager() const;
};

SIMACAD_API AcDbHostApplicationServices* acdbHostApplicationServices();
