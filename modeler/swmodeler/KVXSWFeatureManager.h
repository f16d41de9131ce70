// The feature manager of the SolidWorks binding: for each build it opens a
// new part in the running SolidWorks, records the part's planes, runs the
// features, colours what the records and the feature table ask for, and
// writes the part through ExportStep or marks it done through ExportSat.
//
// A part that cannot be reached (no SolidWorks, no active document) is
// reported as false; no error of the automation layer leaves the manager.
#pragma once
#include <string>
#include <vector>

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/swmodeler/KVXSWSelection.h"

class KVXSWFeatureManager : public KVXBaseFeatureManager {
 public:
  // Makes the factory and the process's SolidWorks connection.
  KVXSWFeatureManager();
  ~KVXSWFeatureManager() override;

  // Writes the active document to the path (the format by its extension)
  // and closes it; true when the save succeeded.
  bool ExportStep(const char* path) override;
  // Closes the active document; when it is a part and the last build
  // succeeded (no feature failed), leaves an empty
  // marker file at the path and gives true. Otherwise the path goes to the
  // developer log and the result is false. The integers are ignored.
  bool ExportSat(const char* path, int arg1, int arg2) override;
  // A new part, its planes recorded, the features run, the colours applied
  // when asked; the connection is reset afterwards. False when no part could
  // be opened; the features' own failures do not count.
  bool DoCreate() override;

  const KVXFeatureTable& GetFeatureTable() const { return m_featureTable; }
  // The bodies of the rows that name the feature (of every row when none
  // does). True when at least one body was found.
  bool FindFeatureBodies(const std::string& name, const KVXFeatureTable& table, KVXBodyList& bodies);
  // Registers a feature with the colour it gets at the end of the build.
  void AddFeatureColor(sw::IFeature* feature, const KVXColor& color);
  // Colours each registered feature; false, nothing applied, when the two
  // lists differ in length.
  bool ApplyFeatureColors();
  // The registered feature colours, then one colour per body of the feature
  // table. True.
  bool ExportColorAttributes();

  const std::vector<ComPtr<sw::IFeature>>& ColoredFeatures() const { return m_coloredFeatures; }
  const std::vector<KVXColor>& FeatureColors() const { return m_featureColors; }

  // The developer log of ExportSat (a Windows path): the paths of parts that
  // were not done. Tests point it elsewhere.
  static void SetUndoneLogPath(const std::wstring& path);
  static std::wstring UndoneLogPath();

 private:
  bool CreatePart();
  std::vector<ComPtr<sw::IFeature>> m_coloredFeatures;
  std::vector<KVXColor> m_featureColors;
  bool m_bBuildDone = false;  // the last DoCreate succeeded
};
