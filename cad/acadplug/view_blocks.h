// The 2D views of imported bodies: the seven view names, the turn that
// shows each view from the top and its place on the sheet, and the database
// reactor that collects the block references each profile run adds.
#pragma once
#include <string>

#include "platform/cad/acad/acdb.h"

// front, top, bottom, left, right, back, swiso.
inline constexpr const wchar_t* kViewNames[7] = {L"front", L"top", L"bottom", L"left", L"right", L"back", L"swiso"};

class CKvxDatabaseReactor : public AcDbDatabaseReactor {
 public:
  ~CKvxDatabaseReactor() override = default;
  // Records appended block references only between StartRecording and
  // StopRecording.
  void objectAppended(const AcDbDatabase* db, const AcDbObject* object) override;

  bool StartRecording();
  // True when at least one id was recorded.
  bool StopRecording();
  AcDbObjectIdArray GetRecordedIds() const { return m_recordedIds; }

 private:
  bool m_recording = false;
  AcDbObjectIdArray m_recordedIds{0, 8};
};

// The module's one reactor, made on the first call; null when it cannot be made.
CKvxDatabaseReactor* GetDatabaseReactor();
void ReleaseDatabaseReactor();

// Turns every entity so that the view is seen from the top, and back.
void OrientSolidsForView(const AcDbObjectIdArray& ids, const wchar_t* viewName);
void RestoreSolidsFromView(const AcDbObjectIdArray& ids, const wchar_t* viewName);
// The view's place on the sheet for bodies with this extents box (min x, y,
// z, max x, y, z): the move (x, y); (0, 0) for a name outside the table.
void ViewOffset(const double extents[6], const wchar_t* viewName, double& x, double& y);
// Moves the entity by its view's offset.
void OffsetViewEntity(AcDbObjectId id, const double extents[6], const wchar_t* viewName);
