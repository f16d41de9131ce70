// The modeller in a process where no SolidWorks runs: every operation
// reports failure as false and nothing is thrown; COM is initialised once by
// the connection and each modeller destroyed undoes one initialisation.
#include <gtest/gtest.h>

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "platform/com/apartment.h"

TEST(NoSolidWorks, TheModellerReportsFalseAndThrowsNothing) {
  KVXModeler* modeler = GetModeler();
  EXPECT_EQ(KVXSWConnection::Instance().GetStatus(), KVXSW_NOT_RUNNING);
  EXPECT_EQ(platform::com::initializeCount(), 1);
  std::vector<KVXBaseData*> records;
  std::vector<KVXColor> colors;
  std::vector<KVXFace*> faces;
  bool exportColor = true;
  EXPECT_TRUE(modeler->InitializeData(records, {}, colors, exportColor, faces, colors, nullptr));
  bool result = true;
  EXPECT_NO_THROW(result = modeler->DoCreate());
  EXPECT_FALSE(result);
  EXPECT_NO_THROW(result = modeler->ExportStep("C:\\out\\part.step"));
  EXPECT_FALSE(result);
  EXPECT_NO_THROW(result = modeler->ExportSat("C:\\out\\part.Yes", 0, 0));
  EXPECT_FALSE(result);
  delete modeler;
  EXPECT_EQ(platform::com::initializeCount(), 0);
  // A second modeller finds the connection made; its end undoes nothing
  // more than there is.
  delete GetModeler();
  EXPECT_EQ(platform::com::initializeCount(), 0);
}
