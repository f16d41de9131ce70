// The abstract special-model features, one per kind of special-model record.
// Each keeps its own copy of its record; a special model removes material
// unless a result type was given before it took the record. DoFeature and
// the building of the sub-feature steps are left to the CAD binding.
#pragma once
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/featbuild/featbuild_export.h"

// Cylindrical gears and the rack (record types 19 to 23).
class FEATBUILD_API KVXBaseGearFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseGearFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseGearFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXGearData m_gearData;
};

// Straight and helical bevel gears (record types 24 and 25).
class FEATBUILD_API KVXBaseBevelGearFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseBevelGearFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseBevelGearFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXBevelGearData m_bevelGearData;
};

// Bevel arc gears (record types 26 and 27).
class FEATBUILD_API KVXBaseBevelArcGearFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseBevelArcGearFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseBevelArcGearFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXBevelArcGearData m_bevelArcGearData;
};

// Cylindrical involute splines (record types 28 to 35).
class FEATBUILD_API KVXBaseCylInvSplnsFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseCylInvSplnsFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseCylInvSplnsFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXCylInvoluteSplinesData m_splineData;
};

// Conical involute splines (record types 36 and 37).
class FEATBUILD_API KVXBaseConicalInvSplnFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseConicalInvSplnFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseConicalInvSplnFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXConicalInvoluteSplineData m_conicalSplineData;
};

// Helical springs (record types 38 to 41).
class FEATBUILD_API KVXBaseSpringFeature : public KVXBaseSpecialFeature {
 public:
  explicit KVXBaseSpringFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseSpringFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXSpringData m_springData;
};
