// Abstract builder of the ordinary feature kinds, one operation per record
// kind. It is declared beside the modeller for CAD bindings that would build
// records directly; the modeller itself hands out none (KVXModeler::GetBuilder).
#pragma once

#include "modeler/featbuild/featbuild_export.h"

class KVXExtrudeData;
class KVXRevolveData;
class KVXSweepData;
class KVXLoftData;
class KVXFilletData;
class KVXChamferData;
class KVXCirPatternData;
class KVXLPatternData;
class KVXMirrorData;
class KVXShellData;
class KVXMoveCopyData;
class KVXWrapData;
class KVXRibData;

class FEATBUILD_API KVXBuilder {
 public:
  virtual ~KVXBuilder() = default;

  virtual bool BuildExtrude(const KVXExtrudeData& data) = 0;
  virtual bool BuildRevolve(const KVXRevolveData& data) = 0;
  virtual bool BuildSweep(const KVXSweepData& data) = 0;
  virtual bool BuildLoft(const KVXLoftData& data) = 0;
  virtual bool BuildFillet(const KVXFilletData& data) = 0;
  virtual bool BuildChamfer(const KVXChamferData& data) = 0;
  virtual bool BuildCirPattern(const KVXCirPatternData& data) = 0;
  virtual bool BuildLinePattern(const KVXLPatternData& data) = 0;
  virtual bool BuildMirror(const KVXMirrorData& data) = 0;
  virtual bool BuildShell(const KVXShellData& data) = 0;
  virtual bool BuildMoveCopy(const KVXMoveCopyData& data) = 0;
  virtual bool BuildWrap(const KVXWrapData& data) = 0;
  virtual bool BuildRib(const KVXRibData& data) = 0;
};
