// The abstract features of the ordinary record kinds that are not sketch
// based. Each keeps its own copy of its record; DoFeature is left to the CAD
// binding. Sweep and loft take their result type from the record's merge flag
// unless the factory gave one (the cut variants are marked as removing).
#pragma once
#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featstore/KVXSweepData.h"
#include "modeler/featstore/KVXLoftData.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXChamferData.h"
#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXLPatternData.h"
#include "modeler/featstore/KVXMirrorData.h"
#include "modeler/featstore/KVXShellData.h"
#include "modeler/featstore/KVXMoveCopyData.h"
#include "modeler/featstore/KVXRibData.h"
#include "modeler/featbuild/featbuild_export.h"

// Sweep (record types 6 and 7).
class FEATBUILD_API KVXBaseSweepFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseSweepFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseSweepFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  const KVXSweepData& GetSweepData() const { return m_sweepData; }

 protected:
  KVXSweepData m_sweepData;
};

// Loft (record types 8 and 9).
class FEATBUILD_API KVXBaseLoftFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseLoftFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseLoftFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXLoftData m_loftData;
};

// Fillet (record type 10).
class FEATBUILD_API KVXBaseFilletFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseFilletFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseFilletFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  const KVXFilletData& GetFilletData() const { return m_filletData; }

 protected:
  KVXFilletData m_filletData;
};

// Chamfer (record type 11).
class FEATBUILD_API KVXBaseChamferFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseChamferFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseChamferFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXChamferData m_chamferData;
};

// Circular pattern (record type 12).
class FEATBUILD_API KVXBaseCirPatternFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseCirPatternFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseCirPatternFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXCirPatternData m_cirPatternData;
};

// Linear pattern (record type 13).
class FEATBUILD_API KVXBaseLinePatternFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseLinePatternFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseLinePatternFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  const KVXLPatternData& GetLinePatternData() const { return m_linePatternData; }

 protected:
  KVXLPatternData m_linePatternData;
};

// Mirror (record type 14).
class FEATBUILD_API KVXBaseMirrorFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseMirrorFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseMirrorFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXMirrorData m_mirrorData;
};

// Shell (record type 15).
class FEATBUILD_API KVXBaseShellFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseShellFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseShellFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  KVXShellData m_shellData;
};

// Move or copy of bodies (record type 16).
class FEATBUILD_API KVXBaseMoveCopyFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseMoveCopyFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseMoveCopyFeature() override;

  bool InitializeData(const KVXBaseData* data) override;

 protected:
  virtual int ApplyColorAttribute();

  KVXMoveCopyData m_moveCopyData;
};

// Rib (record type 18).
class FEATBUILD_API KVXBaseRibFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseRibFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseRibFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  virtual int DrawSketch() = 0;
  virtual int CreateFeature() = 0;


 protected:
  KVXRibData m_ribData;
};
