// Drags a block reference with the cursor until the user picks its
// insertion point. The jig only moves the reference: appending it to the
// drawing or deleting it is the caller's job.
#pragma once
#include "platform/cad/acad/aced.h"

class CKvxBlockRefJig : public AcEdJig {
 public:
  explicit CKvxBlockRefJig(AcDbBlockReference* reference);
  ~CKvxBlockRefJig() override = default;
  // Puts the reference at the origin and drags it: 0 when a point was
  // picked and the reference stands there; any other status otherwise.
  int DoDrag();

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override;

 private:
  AcDbBlockReference* reference_;  // not owned
  AcGePoint3d lastPoint_;
};
