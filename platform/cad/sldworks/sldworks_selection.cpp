// The selection of a part: what is selected with which mark, the selection
// manager that answers it, and the selected profile, point and face that
// feature operations read.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <utility>

#include <BRep_Tool.hxx>
#include <TopoDS.hxx>

#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks {

namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_POINTER;
using pc::S_OK;

// ---- selection ----

bool PartModel::select(IDispatch* object, int32_t type, bool append, int32_t mark, std::string description) {
  // A null object is refused without touching the selection. When append is false the whole
  // selection is dropped first, so the new entry becomes the only one.
  if (!object) return false;
  if (!append) selection.clear();
  // Selecting an entity again keeps one entry with the new mark.
  for (auto& s : selection) {
    // Two entries count as the same entity if they are the same pointer, or the same shape in the
    // same body, or the same feature, or the same sketch entity. Each later check that applies to
    // both objects overwrites the earlier result, so when both resolve as features, the feature
    // comparison decides.
    bool same = s.object.get() == object;
    if (!same) {
      auto a = shapeOf(s.object.get()), b = shapeOf(object);
      if (a && b) same = a->first == b->first && a->second.IsSame(b->second);
      auto fa = featureOf(s.object.get()), fb = featureOf(object);
      if (fa && fb) same = fa == fb;
      auto sa = sketchEntityOf(s.object.get()), sb = sketchEntityOf(object);
      if (sa && sb) same = sa == sb;
    }
    if (same) {
      // A repeat selection keeps its position, type and description; only the mark changes. The
      // type and description passed in this call are dropped.
      s.mark = mark;
      return true;
    }
  }
  // New entries go to the end. That order is what SelectionMgr's 1-based indices count, and
  // selectedPlane reads it from the back.
  selection.push_back({ComPtr<IDispatch>(object), type, mark, std::move(description)});
  return true;
}

// A mark of -1 matches every entry. The result holds copies in selection order, so changing it
// leaves the part's selection alone.
std::vector<Selected> PartModel::selectedWithMark(int32_t mark) const {
  std::vector<Selected> out;
  for (const auto& s : selection)
    if (mark == -1 || s.mark == mark) out.push_back(s);
  return out;
}

namespace {

// Holds a mark of its own that starts at 0. Nothing in this file links it to a part's selection,
// so setting the mark here changes no selected entry.
class SelectDataView : public SimObject<ISelectData> {
 public:
  HRESULT GetMark(int32_t* mark) override {
    if (!mark) return E_POINTER;
    *mark = mark_;
    return S_OK;
  }
  HRESULT SetMark(int32_t mark) override {
    mark_ = mark;
    return S_OK;
  }

 private:
  int32_t mark_ = 0;
};

// Holds the part only weakly and locks it on each call. Indices are 1-based, and apart from
// GetSelectedObjectMark they count only the entries with the given mark.
class SelectionManagerView : public SimObject<ISelectionMgr> {
 public:
  explicit SelectionManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT GetSelectedObjectCount2(int32_t mark, int32_t* count) override {
    if (!count) return E_POINTER;
    return runMember(part_.lock(), logged("SelectionMgr.GetSelectedObjectCount2", std::to_string(mark)), outs(count),
                     [&](PartModel& part) -> HRESULT {
                       *count = static_cast<int32_t>(part.selectedWithMark(mark).size());
                       return S_OK;
                     });
  }
  HRESULT GetSelectedObject6(int32_t index, int32_t mark, IDispatch** object) override {
    if (!object) return E_POINTER;
    const MemberCall call = logged("SelectionMgr.GetSelectedObject6", std::to_string(index) + ", " + std::to_string(mark));
    return runMember(part_.lock(), call, outs(object), [&](PartModel& part) -> HRESULT {
      const auto list = part.selectedWithMark(mark);
      // An index outside the filtered list still returns S_OK and leaves *object unwritten.
      // Example: with marks [1, 0, 1], index 2 with mark 1 returns the third entry.
      if (index < 1 || static_cast<size_t>(index) > list.size()) return S_OK;
      *object = list[static_cast<size_t>(index) - 1].object.get();
      (*object)->AddRef();
      return S_OK;
    });
  }
  HRESULT GetSelectedObjectType3(int32_t index, int32_t mark, int32_t* type) override {
    if (!type) return E_POINTER;
    // Not logged. An index out of range leaves *type as the caller set it.
    return runMember(part_.lock(), {}, outs(type), [&](PartModel& part) -> HRESULT {
      const auto list = part.selectedWithMark(mark);
      if (index >= 1 && static_cast<size_t>(index) <= list.size()) *type = list[static_cast<size_t>(index) - 1].type;
      return S_OK;
    });
  }
  HRESULT GetSelectedObjectMark(int32_t index, int32_t* mark) override {
    if (!mark) return E_POINTER;
    return runMember(part_.lock(), {}, outs(mark), [&](PartModel& part) -> HRESULT {
      // Unlike the other getters, this index counts the whole selection, whatever the marks.
      if (index >= 1 && static_cast<size_t>(index) <= part.selection.size())
        *mark = part.selection[static_cast<size_t>(index) - 1].mark;
      return S_OK;
    });
  }
  HRESULT SetSelectedObjectMark(int32_t index, int32_t mark, int32_t action, VARIANT_BOOL* done) override {
    const MemberCall call = loggedQuiet("SelectionMgr.SetSelectedObjectMark", std::to_string(index) + ", " +
                                                                               std::to_string(mark) + ", " +
                                                                               std::to_string(action));
    return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
      if (index < 1 || static_cast<size_t>(index) > part.selection.size()) return S_OK;
      int32_t& target = part.selection[static_cast<size_t>(index) - 1].mark;
      // Action 0 replaces the mark, 1 ORs bits in, and 2 clears them. Example: mark 3 with action
      // 2 and mark 1 gives 2. Any other action, or a bad index, returns S_OK with done unwritten;
      // a null done is allowed.
      if (action == 0) target = mark;
      else if (action == 1) target |= mark;
      else if (action == 2) target &= ~mark;
      else return S_OK;
      if (done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT CreateSelectData(ISelectData** data) override {
    if (!data) return E_POINTER;
    *data = pc::make<SelectDataView>().detach();
    return S_OK;
  }

 private:
  std::weak_ptr<PartModel> part_;
};

}  // namespace

// The profile of a feature: the selected sketch with mark 0 (or any mark
// when none has 0), else the sketch made last.
std::shared_ptr<FeatureData> profileSketch(PartModel& part) {
  // The mark 0 pass runs first; only if it finds nothing does the -1 pass look at every mark. 3D
  // sketches are skipped, and null comes back when no selected feature has a 2D sketch.
  for (int32_t mark : {0, -1})
    for (const auto& s : part.selectedWithMark(mark))
      if (auto f = PartModel::featureOf(s.object.get()); f && f->sketch && !f->sketch->is3D) return f;
  return nullptr;
}

// The point that a selected vertex or sketch point with that mark gives.
std::optional<gp_Pnt> selectedPoint(PartModel& part, int32_t mark) {
  // Returns the first entry in selection order that is either a sketch point or a vertex; sketch
  // entities are tested before shapes.
  for (const auto& s : part.selectedWithMark(mark)) {
    if (auto e = PartModel::sketchEntityOf(s.object.get()); e && e->kind == SketchEntity::Point) return e->point;
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_VERTEX)
      return BRep_Tool::Pnt(TopoDS::Vertex(shape->second));
  }
  return std::nullopt;
}

std::optional<TopoDS_Shape> selectedFace(PartModel& part, int32_t mark) {
  // Only entries with exactly this mark are searched, with no fallback to other marks.
  for (const auto& s : part.selectedWithMark(mark))
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_FACE)
      return shape->second;
  return std::nullopt;
}

ComPtr<ISelectionMgr> makeSelectionManager(std::weak_ptr<PartModel> part) {
  return pc::make<SelectionManagerView>(std::move(part));
}

}  // namespace platform::cad::sldworks
