/*
 * Drags a block reference: drag() calls sampler for each cursor point and then update, which moves
 * the reference to that point.
 */
#include "cad/acadplug/block_ref_jig.h"

CKvxBlockRefJig::CKvxBlockRefJig(AcDbBlockReference* reference) : reference_(reference), lastPoint_(0, 0, 0) {}

int CKvxBlockRefJig::DoDrag() {
  reference_->setPosition(AcGePoint3d::kOrigin);
  setDispPrompt(L"\n指定一个插入点: ");
  return drag();
}

AcEdJig::DragStatus CKvxBlockRefJig::sampler() {
  // No zero or negative answers; 3D points accepted.
  setUserInputControls(static_cast<UserInputControls>(0xE0));
  AcGePoint3d point;
  DragStatus status = acquirePoint(point);
  // A point equal to the last one within global tolerance reports kNoChange, so the jig need not
  // update. A cancel or any other non-normal status is still passed through.
  if (point.isEqualTo(lastPoint_, AcGeContext::gTol)) return status == kNormal ? kNoChange : status;
  lastPoint_ = point;
  return status;
}

bool CKvxBlockRefJig::update() {
  reference_->setPosition(lastPoint_);
  return true;
}

AcDbEntity* CKvxBlockRefJig::entity() const { return reference_; }
