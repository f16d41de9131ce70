// The one SolidWorks connection of the process. It attaches to a SolidWorks
// that is already running (it never starts one), holds the part being built
// with the interfaces taken from it, a status with its last message, the
// version found, and the reference planes and axes made in the part so far,
// so that a later feature can reuse a plane or an axis instead of making
// another.
//
// The connection is made on the first Instance() and never retried in the
// life of the process. Every use comes from one thread.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXPoint.h"
#include "modeler/swmodeler/SldWorksApi.h"

// Status codes of the connection.
enum KVXSWStatus : int {
  KVXSW_PART_READY = 0,        // a new part is ready
  KVXSW_NOT_READY = 2,         // reset, or a step of part creation gave nothing
  KVXSW_NO_MODEL_DOC = 102,    // the active document is not a model document
  KVXSW_NO_SKETCH_MANAGER = 103,
  KVXSW_CONNECTED = 104,       // connected to a running SolidWorks
  KVXSW_NOT_RUNNING = 105,     // no running SolidWorks found
  KVXSW_NEW_DOC_FAILED = 106,  // making the new document failed
};

// A reference plane of the part, with its unit normal and the transform that
// carries model coordinates into the plane's own (the plane is local z = 0).
struct KVXSWPlaneRecord {
  ComPtr<platform::com::IDispatch> m_plane;
  KVXVector m_normal;
  ComPtr<sw::IMathTransform> m_transform;
};

// A reference axis of the part, with a point on it and its direction.
struct KVXSWAxisRecord {
  ComPtr<platform::com::IDispatch> m_axis;
  KVXPoint m_point;
  KVXVector m_direction;
};

// The ProgIDs tried, in order: "SldWorks.Application.16" to ".20". Entry i
// (0 to 4); "" outside that range.
std::string GetSolidWorksProgId(int index);
inline constexpr int kSolidWorksProgIdCount = 5;

class KVXSWConnection {
 public:
  // The connection of the process, made and connected on the first call.
  static KVXSWConnection& Instance();

  // Connects: initialises COM on the calling thread, then takes the first
  // ProgID whose running object answers as SolidWorks (status 104), or
  // reports that none runs (status 105 and its message on standard output).
  // The system makes its one connection through Instance().
  KVXSWConnection();
  ~KVXSWConnection();
  KVXSWConnection(const KVXSWConnection&) = delete;
  KVXSWConnection& operator=(const KVXSWConnection&) = delete;

  // Makes a new part from the user's default part template and takes its
  // interfaces; the status (also stored), 0 when the part is ready. 1,
  // status untouched, when no SolidWorks was found.
  int NewPartDocument();
  // Empties both record lists and releases the part's interfaces; status 2,
  // message empty. The application stays. Returns 0.
  int Reset();

  int GetVersion() const { return m_nVersion; }
  int GetStatus() const { return m_nStatus; }
  const std::string& GetMessage() const { return m_strMessage; }

  // The interfaces; each raises platform::com::ComError(E_FAIL) instead of
  // handing out null.
  ComPtr<sw::ISldWorks> GetApplication() const;
  ComPtr<sw::IModelDoc2> GetModelDoc() const;
  ComPtr<sw::IMathUtility> GetMathUtility() const;
  ComPtr<sw::ISketchManager> GetSketchManager() const;
  ComPtr<sw::IModelDocExtension> GetExtension() const;

  // The first plane record whose transform carries every point to a local z
  // within 1e-7 of 0 is copied to *record: 0. None: -1. With no points the
  // first record matches.
  int FindPlaneRecord(std::vector<KVXPoint> points, KVXSWPlaneRecord* record);
  void AddPlaneRecord(const KVXSWPlaneRecord& record);
  // The first axis record with the direction's sense whose point is the
  // given point or lies on the line through it along the direction is copied
  // to *record: 0. None: -1.
  int FindAxisRecord(KVXPoint point, KVXVector direction, KVXSWAxisRecord* record);
  void AddAxisRecord(const KVXSWAxisRecord& record);

  const std::vector<KVXSWPlaneRecord>& PlaneRecords() const { return m_planes; }
  const std::vector<KVXSWAxisRecord>& AxisRecords() const { return m_axes; }

 private:
  void Connect();
  int Fail(int status, const char* message);

  ComPtr<sw::ISldWorks> m_pApplication;
  ComPtr<sw::IModelDoc2> m_pModelDoc;
  ComPtr<sw::IMathUtility> m_pMathUtility;
  ComPtr<sw::ISketchManager> m_pSketchManager;
  ComPtr<sw::IModelDocExtension> m_pExtension;
  int m_nStatus;
  std::string m_strMessage;
  int m_nVersion;
  std::vector<KVXSWPlaneRecord> m_planes;
  std::vector<KVXSWAxisRecord> m_axes;
};
