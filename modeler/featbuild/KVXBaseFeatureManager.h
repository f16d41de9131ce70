// Turns the records of one model document into features and runs them.
//
// For each record the factory makes the feature of the record's data type; the
// feature copies the record and is kept in document order. A gear, spline or
// spring model also has one special-model feature, made from the special
// record and driven by the sub-features. DoCreate runs the ordinary features
// one after the other and never stops at a failing one, nor at one that
// raises an error. A feature fails when it answers -1, raises an error, or
// makes nothing: its build state (for a step of a special model, the special
// model's) says that the CAD program returned no feature, or that it stopped
// while building. Each failure is counted, reported and traced with its
// reason. Progress goes through the caller's KVXProgressCallback variable:
//   0 record name   before a feature takes its record (also the special record)
//   1 "InitilizeDone" at the end of a successful InitializeData
//   2 feature name  before a feature runs
//   3 feature name  when it failed
//   4 feature name  after it ran
//
// The manager owns its features and its special-model feature and frees them
// before each initialisation and when it is destroyed. The factory belongs to
// the concrete manager that set it.
#pragma once
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "modeler/featbuild/KVXProgressCallback.h"
#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXPoint.h"
#include "modeler/featbuild/featbuild_export.h"

class KVXBaseFeature;
class KVXBaseSpecialFeature;
class KVXBaseFeatureFactory;

class FEATBUILD_API KVXBaseFeatureManager {
 public:
  KVXBaseFeatureManager();

  // Virtual operations, in slot order.
  virtual ~KVXBaseFeatureManager();
  // records: read, each copied into its feature; table: copied; colours,
  // faces (the pointers) and face colours: copied only when the flag is true;
  // special: null or the special-model record. False when the special record
  // gives no special-model feature.
  virtual bool InitializeData(std::vector<KVXBaseData*>& records,
                              const std::vector<std::vector<std::string>>& table,
                              std::vector<KVXColor>& colors, bool& exportColor,
                              std::vector<KVXFace*>& faces, std::vector<KVXColor>& faceColors,
                              KVXBaseData* special);
  virtual bool ExportStep(const char* path) = 0;
  virtual bool ExportSat(const char* path, int arg1, int arg2) = 0;
  virtual bool DoCreate();
  virtual bool GetCurrentEntityBox(KVXPoint& minCorner, KVXPoint& maxCorner);
  virtual int ReleaseFeatures();
  virtual int DealWithResult_Special(KVXBaseSpecialFeature* feature);

 protected:
  virtual int DealWithResult(KVXBaseFeature* feature);

 public:
  // Keeps the address of the caller's callback variable (null allowed).
  bool SetCallBack(KVXProgressCallback* callback);
  bool SetExportColorAttribute(bool exportColor);
  bool IsExportColorAttribute() const { return m_bExportColor; }
  std::vector<boost::any>& GetShapes() { return m_vecShapes; }
  // The first feature of that exact name, or null. With a special model only
  // its sub-features are searched.
  KVXBaseFeature* GetFeatureByName(const std::string& name) const;
  int FeaturenCount() const { return static_cast<int>(m_vecFeatures.size()); }
  int BodyCount() const { return static_cast<int>(m_vecShapes.size()); }
  // The features of the last DoCreate that failed (returned -1, raised, or
  // made nothing).
  int FailedFeatureCount() const { return m_nFailedFeatures; }
  // The special-model feature, or null; the ordinary features of a special
  // model hand their records to it.
  KVXBaseSpecialFeature* GetSpecialModel() const { return m_pSpecialModel; }
  // The ordinary features in record order (a special model looks up its
  // sub-features' records here).
  const std::vector<KVXBaseFeature*>& GetFeatures() const { return m_vecFeatures; }

 protected:
  void Report(unsigned int code, const std::string& text) const {
    KVXReportProgress(m_pCallBack, code, text);
  }

  KVXBaseSpecialFeature* m_pSpecialModel;       // owned
  std::vector<KVXBaseFeature*> m_vecFeatures;   // owned, in record order
  std::vector<boost::any> m_vecShapes;          // bodies made, handles of the CAD binding
  KVXBaseFeatureFactory* m_pFactory;            // set and owned by the concrete manager
  std::vector<std::vector<std::string>> m_featureTable;  // names that make one body, per row
  std::vector<KVXColor> m_vecColors;            // one per row of the feature table
  std::vector<KVXFace*> m_vecFaces;             // not owned
  std::vector<KVXColor> m_vecFaceColors;
  bool m_bExportColor;
  KVXProgressCallback* m_pCallBack;             // the caller's variable; not owned
  int m_nFailedFeatures;                        // of the last DoCreate

 private:
  void Release();
};
