// The document's modelling members: a part document's managers, its
// selection, sketch, reference geometry and features reached from the
// document, its bodies, and its export to STEP and SAT.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <BRep_Tool.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_operations.h"
#include "platform/cad/sldworks/sldworks_views.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_INVALIDARG;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

// ---- the document's modelling members ----

namespace {

// A modelling member of the document (runMember): a document that is no
// part answers E_NOTIMPL.
template <class... Ts, class Work>
HRESULT onPart(const std::shared_ptr<PartModel>& part, const MemberCall& call, const MemberOuts<Ts...>& out,
               Work&& work) {
  // Without a part model the outputs still go through out.start() before E_NOTIMPL is returned, so
  // the caller's out-parameters meet the same start step as on the normal path.
  if (!part) {
    out.start();
    return E_NOTIMPL;
  }
  // Otherwise runMember runs the work with the shared part model, handing it to the lambda as a
  // PartModel reference.
  return runMember(part, call, out, std::forward<Work>(work));
}

}  // namespace

// The null check comes before onPart, so a null out-pointer gives E_POINTER even on a document
// that is no part. The extension is built from a weak pointer to the part, so the view does not
// keep the part alive, and detach passes its reference to the caller.
HRESULT DocumentImpl::GetExtension(IModelDocExtension** extension) {
  if (!extension) return E_POINTER;
  return onPart(part_, logged("ModelDoc.Extension"), outs(extension), [&](PartModel& part) -> HRESULT {
    *extension = makeExtension(part.weak_from_this()).detach();
    return S_OK;
  });
}

// Like the extension, the sketch manager is a new view on the part made from a weak pointer on
// each call.
HRESULT DocumentImpl::GetSketchManager(ISketchManager** manager) {
  if (!manager) return E_POINTER;
  return onPart(part_, logged("ModelDoc.SketchManager"), outs(manager), [&](PartModel& part) -> HRESULT {
    *manager = makeSketchManager(part.weak_from_this()).detach();
    return S_OK;
  });
}

HRESULT DocumentImpl::GetFeatureManager(IFeatureManager** manager) {
  if (!manager) return E_POINTER;
  return onPart(part_, logged("ModelDoc.FeatureManager"), outs(manager), [&](PartModel& part) -> HRESULT {
    *manager = makeFeatureManager(part.weak_from_this()).detach();
    return S_OK;
  });
}

HRESULT DocumentImpl::GetSelectionManager(ISelectionMgr** manager) {
  if (!manager) return E_POINTER;
  return onPart(part_, logged("ModelDoc.SelectionManager"), outs(manager), [&](PartModel& part) -> HRESULT {
    *manager = makeSelectionManager(part.weak_from_this()).detach();
    return S_OK;
  });
}

// An empty feature list returns S_OK without the lambda writing anything. Otherwise handOutAs sets
// the pointer to null and asks the first feature's view for IFeature through QueryInterface.
HRESULT DocumentImpl::FirstFeature(IFeature** feature) {
  if (!feature) return E_POINTER;
  return onPart(part_, logged("ModelDoc.FirstFeature"), outs(feature), [&](PartModel& part) -> HRESULT {
    if (part.features.empty()) return S_OK;
    return handOutAs(part.featureObject(part.features.front()), feature);
  });
}

// The all flag is only logged: both clear variants empty the whole selection the same way.
HRESULT DocumentImpl::ClearSelection2(VARIANT_BOOL all) {
  return onPart(part_, logged("ModelDoc.ClearSelection2", flag(all)), outs(), [&](PartModel& part) -> HRESULT {
    part.clearSelection();
    return S_OK;
  });
}

HRESULT DocumentImpl::ClearSelection() {
  return onPart(part_, logged("ModelDoc.ClearSelection"), outs(), [&](PartModel& part) -> HRESULT {
    part.clearSelection();
    return S_OK;
  });
}

// The flag is only stored on the part here, as a bool from the VARIANT_BOOL, where any non-zero
// value counts as true.
HRESULT DocumentImpl::SetAddToDB(VARIANT_BOOL on) {
  return onPart(part_, logged("ModelDoc.AddToDB", flag(on)), outs(), [&](PartModel& part) -> HRESULT {
    part.addToDB = on != 0;
    return S_OK;
  });
}

// A 2D sketch cannot start while a 3D sketch is open. Otherwise the call defers to
// toggleSketch(false); the rebuild flag is only logged.
HRESULT DocumentImpl::InsertSketch(VARIANT_BOOL rebuild) {
  return onPart(part_, logged("ModelDoc.InsertSketch", flag(rebuild)), outs(), [&](PartModel& part) -> HRESULT {
    if (part.openSketch && part.openSketch->is3D) return E_FAIL;
    return part.toggleSketch(false);
  });
}

// This mirrors InsertSketch: it fails while a 2D sketch is open and passes true to toggleSketch.
HRESULT DocumentImpl::Insert3DSketch(VARIANT_BOOL rebuild) {
  return onPart(part_, logged("ModelDoc.Insert3DSketch", flag(rebuild)), outs(), [&](PartModel& part) -> HRESULT {
    if (part.openSketch && !part.openSketch->is3D) return E_FAIL;
    return part.toggleSketch(true);
  });
}

// Without an open sketch this returns S_OK and makes no point. In a 2D sketch the point is taken
// into the sketch frame's local coordinates, its local Z is dropped, and it is taken back, so it
// lands on the sketch plane. For a frame equal to the model axes, (1, 2, 3) becomes (1, 2, 0). In
// a 3D sketch the point is kept as given.
HRESULT DocumentImpl::CreatePoint(double x, double y, double z, IDispatch** point) {
  if (!point) return E_POINTER;
  return onPart(part_, loggedQuiet("ModelDoc.CreatePoint", xyz(x, y, z)), outs(point), [&](PartModel& part) -> HRESULT {
    if (!part.openSketch) return S_OK;
    SketchEntity entity;
    entity.kind = SketchEntity::Point;
    gp_Pnt p(x, y, z);
    if (!part.openSketch->is3D) {
      const gp_Pnt local = part.openSketch->frame.toLocal(p);
      p = part.openSketch->frame.toModel(local.X(), local.Y(), 0);
    }
    entity.point = p;
    *point = part.addEntity(entity).detach();
    return S_OK;
  });
}

// The done pointer may be null. The rebuild's outcome is reported only through done, and the call
// returns S_OK either way.
HRESULT DocumentImpl::EditRebuild(VARIANT_BOOL* done) {
  return onPart(part_, logged("ModelDoc.EditRebuild"), outs(done), [&](PartModel& part) -> HRESULT {
    const bool rebuilt = part.rebuild();
    if (done) *done = rebuilt ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

// Apart from the log there is nothing to do here: the call only succeeds.
HRESULT DocumentImpl::ViewZoomToFit() {
  return onPart(part_, logged("ModelDoc.ViewZoomToFit"), outs(), [](PartModel&) { return S_OK; });
}

HRESULT DocumentImpl::CreatePlaneFixed(pc::VARIANT point1, pc::VARIANT point2, pc::VARIANT point3,
                                       VARIANT_BOOL useGlobal, IDispatch** plane) {
  // The three points are read before onPart so they can be logged. A point that is missing or
  // lacks exactly three values is logged as "?" and only rejected with E_INVALIDARG inside the
  // work.
  auto a = readDoubles(point1), b = readDoubles(point2), c = readDoubles(point3);
  std::string text;
  for (const auto* p : {&a, &b, &c})
    text += (*p && (*p)->size() == 3 ? xyz((**p)[0], (**p)[1], (**p)[2]) : std::string("?")) + ", ";
  return onPart(part_, logged("ModelDoc.CreatePlaneFixed", text + flag(useGlobal)), outs(plane),
                [&](PartModel& part) -> HRESULT {
                  if (!a || !b || !c || a->size() != 3 || b->size() != 3 || c->size() != 3) return E_INVALIDARG;
                  const gp_Pnt p1((*a)[0], (*a)[1], (*a)[2]), p2((*b)[0], (*b)[1], (*b)[2]),
                      p3((*c)[0], (*c)[1], (*c)[2]);
                  // The cross product of p1→p2 and p1→p3 is the plane's normal. For (0,0,0),
                  // (1,0,0) and (0,1,0) it is (0,0,1). Collinear or coincident points give a
                  // near-zero normal and E_FAIL. The useGlobal flag is only logged.
                  const gp_Vec normal = gp_Vec(p1, p2).Crossed(gp_Vec(p1, p3));
                  if (normal.Magnitude() < 1e-12) return E_FAIL;
                  auto feature = part.add(FeatureData::Plane, "Plane", "RefPlane");
                  feature->plane = Frame::ofPlane(p1, gp_Dir(normal));
                  // The new plane is left selected alone, ready for a sketch.
                  ComPtr<IDispatch> view = part.featureObject(feature);
                  part.select(view.get(), kSelDatumPlanes, false, 0, feature->name);
                  // The plane pointer may be null. The view is then released here while the part
                  // keeps the feature and its selection.
                  if (plane) *plane = view.detach();
                  return S_OK;
                });
}

HRESULT DocumentImpl::BlankSketch() {
  return onPart(part_, logged("ModelDoc.BlankSketch"), outs(), [&](PartModel& part) -> HRESULT {
    // Only selected sketch features are hidden. Any other selected object is passed over.
    for (const auto& s : part.selection)
      if (auto f = PartModel::featureOf(s.object.get()); f && f->kind == FeatureData::SketchFeature) f->hidden = true;
    return S_OK;
  });
}

HRESULT DocumentImpl::BlankRefGeom() {
  return onPart(part_, logged("ModelDoc.BlankRefGeom"), outs(), [&](PartModel& part) -> HRESULT {
    // Only selected planes and axes are hidden, so a sketch in the same selection stays visible.
    for (const auto& s : part.selection)
      if (auto f = PartModel::featureOf(s.object.get());
          f && (f->kind == FeatureData::Plane || f->kind == FeatureData::Axis))
        f->hidden = true;
    return S_OK;
  });
}

HRESULT DocumentImpl::InsertAxis(VARIANT_BOOL rebuild, VARIANT_BOOL* made) {
  return onPart(part_, loggedQuiet("ModelDoc.InsertAxis", flag(rebuild)), outs(made), [&](PartModel& part) -> HRESULT {
    std::vector<gp_Pnt> points;
    std::optional<std::array<gp_Pnt, 2>> ends;
    // The loop collects sketch points and body vertices in selection order. The first selected
    // edge whose curve is a line fixes the axis from the curve's values at its two end parameters,
    // and later edges are ignored.
    for (const auto& s : part.selection) {
      if (auto e = PartModel::sketchEntityOf(s.object.get()); e && e->kind == SketchEntity::Point)
        points.push_back(e->point);
      if (auto shape = PartModel::shapeOf(s.object.get())) {
        if (shape->second.ShapeType() == TopAbs_VERTEX) points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(shape->second)));
        if (shape->second.ShapeType() == TopAbs_EDGE && !ends) {
          double f = 0, l = 0;
          Handle(Geom_Curve) curve = edgeCurve(TopoDS::Edge(shape->second), f, l);
          if (curveKind(curve) == kCurveLine) ends = std::array<gp_Pnt, 2>{curve->Value(f), curve->Value(l)};
        }
      }
    }
    // Without a straight edge, the first two collected points define the axis if they are apart.
    // For example, (0,0,0) and (0,0,1) give an axis along Z. Any points after the first two are
    // unused.
    if (!ends && points.size() >= 2 && points[0].Distance(points[1]) > 1e-12)
      ends = std::array<gp_Pnt, 2>{points[0], points[1]};
    // With nothing usable no axis is made, S_OK is returned, and made keeps the value the caller
    // gave it.
    if (!ends) return S_OK;
    auto feature = part.add(FeatureData::Axis, "Axis", "RefAxis");
    feature->axisEnds = *ends;
    if (made) *made = pc::VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT DocumentImpl::InsertHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, VARIANT_BOOL tapered,
                                  VARIANT_BOOL outward, int32_t definition, double height, double pitch,
                                  double revolutions, double taperAngle, double startAngle) {
  // The helix logs its own call (makeHelix).
  return onPart(part_, {}, outs(), [&](PartModel& part) -> HRESULT {
    // Two of height, pitch and revolutions define the helix: pitch and
    // revolutions (0), height and revolutions (1), height and pitch (2).
    if (definition == 0) height = pitch * revolutions;
    // Under definition 1, a height of 0.01 with 5 revolutions gives a pitch of 0.002. Under
    // definition 2, height and pitch are used as given, and revolutions are logged and stored as
    // passed.
    if (definition == 1 && revolutions != 0) pitch = height / revolutions;
    const json arguments{{"reversed", reversed != 0}, {"clockwise", clockwise != 0}, {"tapered", tapered != 0},
                         {"outward", outward != 0},   {"definition", definition},  {"height", height},
                         {"pitch", pitch},            {"revolutions", revolutions}, {"taperAngle", taperAngle},
                         {"startAngle", startAngle}};
    // The helix is a single section from height 0 to the full height with a constant pitch.
    auto made = makeHelix(part, "ModelDoc.InsertHelix", arguments, reversed != 0, clockwise != 0, startAngle,
                          {HelixSection{0.0, height, pitch, pitch}});
    // makeHelix returns null when no sketch circle is selected or the section cannot wind, and
    // that becomes E_FAIL.
    if (!made) return E_FAIL;
    // Height (D1) and pitch (D2) in millimetres and revolutions (D3); the two
    // that define the helix drive it, the third follows from them.
    made->dimensions = {{"D1", height * 1000}, {"D2", pitch * 1000}, {"D3", revolutions}};
    // The rebuild recipe captures the arguments by value so it outlives this call. It reads the
    // stored dimensions back in metres (D1 of 10 gives 0.01), keeps the same definition, and
    // recomputes the third value. For definition 2, D1 of 10 and D2 of 2 give 5 turns.
    made->redo = [arguments, definition](PartModel& p, const FeatureData& f) -> std::shared_ptr<FeatureData> {
      double h = f.dimension("D1", 0) / 1000, pitch = f.dimension("D2", 0) / 1000, turns = f.dimension("D3", 0);
      if (definition == 0) h = pitch * turns;
      if (definition == 1 && turns != 0) pitch = h / turns;
      if (definition == 2 && pitch != 0) turns = h / pitch;
      json again = arguments;
      again["height"] = h;
      again["pitch"] = pitch;
      again["revolutions"] = turns;
      auto remade = makeHelix(p, "ModelDoc.InsertHelix", again, arguments.value("reversed", false),
                              arguments.value("clockwise", false), arguments.value("startAngle", 0.0),
                              {HelixSection{0.0, h, pitch, pitch}});
      // The rebuilt helix gets its dimensions again in millimetres, so a later rebuild starts from
      // the updated values.
      if (remade) remade->dimensions = {{"D1", h * 1000}, {"D2", pitch * 1000}, {"D3", turns}};
      return remade;
    };
    return S_OK;
  });
}

HRESULT DocumentImpl::InsertCompositeCurve(VARIANT_BOOL* made) {
  // The composite curve logs its own call.
  return onPart(part_, {}, outs(made), [&](PartModel& part) -> HRESULT {
    // The redo recipe captures nothing, so each rebuild re-runs the composite curve on the part's
    // state at that moment.
    auto composite = operations::InsertCompositeCurve(part);
    if (composite) composite->redo = [](PartModel& p, const FeatureData&) { return operations::InsertCompositeCurve(p); };
    if (made) *made = composite ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT DocumentImpl::InsertFeatureShell(double thickness, VARIANT_BOOL outward) {
  // The shell logs its own call.
  return onPart(part_, {}, outs(), [&](PartModel& part) -> HRESULT {
    // The thickness is the shell's dimension D1, in millimetres.
    if (auto shell = operations::InsertFeatureShell(part, thickness, outward)) {
      // A thickness of 0.002 m is stored as D1 = 2, and the redo recipe divides by 1000 to get the
      // thickness back. When the shell is not made, the call still returns S_OK.
      shell->dimensions = {{"D1", thickness * 1000}};
      shell->redo = [outward](PartModel& p, const FeatureData& f) {
        return operations::InsertFeatureShell(p, f.dimension("D1", 0) / 1000, outward);
      };
    }
    return S_OK;
  });
}

// The ray is six doubles: the origin, then the direction. With fewer values only the entity type
// is logged.
HRESULT DocumentImpl::SelectByRay(pc::VARIANT ray, int32_t entityType, VARIANT_BOOL* selected) {
  auto values = readDoubles(ray);
  std::string text = std::to_string(entityType);
  if (values && values->size() >= 6)
    text = xyz((*values)[0], (*values)[1], (*values)[2]) + " along " + xyz((*values)[3], (*values)[4], (*values)[5]) +
           ", " + text;
  return onPart(part_, loggedQuiet("ModelDoc.SelectByRay", text), outs(selected), [&](PartModel& part) -> HRESULT {
    // Only face selection is handled. Too few values, any other entity type, or a zero direction
    // all return S_OK with nothing selected.
    if (!values || values->size() < 6 || entityType != kSelFaces) return S_OK;
    const gp_Vec direction((*values)[3], (*values)[4], (*values)[5]);
    if (direction.Magnitude() < 1e-12) return S_OK;
    const gp_Lin line(gp_Pnt((*values)[0], (*values)[1], (*values)[2]), gp_Dir(direction));
    // The first face the ray meets ahead of its point.
    double best = 0;
    std::shared_ptr<Body> bestBody;
    int bestIndex = 0;
    // Each body is intersected from just behind the origin (-1e-7), so a face through the origin
    // itself counts, up to the part's through-all length.
    const double far = part.throughAllLength();
    for (const auto& b : part.bodies) {
      IntCurvesFace_ShapeIntersector hit;
      hit.Load(b->shape, 1e-7);
      hit.Perform(line, -1e-7, far);
      if (!hit.IsDone()) continue;
      for (int i = 1; i <= hit.NbPnt(); ++i) {
        // Only a strictly nearer hit replaces the current best across all bodies. When hits tie,
        // the first one found stays.
        if (bestBody && hit.WParameter(i) >= best) continue;
        const int index = b->faces().FindIndex(hit.Face(i));
        // A face that is not in the body's face map has index 0 and is skipped.
        if (index == 0) continue;
        best = hit.WParameter(i);
        bestBody = b;
        bestIndex = index;
      }
    }
    if (!bestBody) return S_OK;
    part.select(part.faceObject(bestBody, bestIndex).get(), kSelFaces, true, 0, "face of " + bestBody->name);
    if (selected) *selected = pc::VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT DocumentImpl::FeatureByName(BSTR name, IDispatch** feature) {
  if (!feature) return E_POINTER;
  // The name is converted to UTF-8 before onPart so that it can be logged.
  const std::string wanted = pb::wideToUtf8(pc::stringView(name));
  return onPart(part_, logged("PartDoc.FeatureByName", wanted), outs(feature), [&](PartModel& part) -> HRESULT {
    // When no feature has that name, the lambda writes nothing and the call still returns S_OK.
    if (auto found = part.byName(wanted)) *feature = part.featureObject(found).detach();
    return S_OK;
  });
}

HRESULT DocumentImpl::GetBodies(pc::VARIANT* bodies) {
  if (!bodies) return E_POINTER;
  return onPart(part_, logged("PartDoc.GetBodies"), outs(bodies), [&](PartModel& part) -> HRESULT {
    std::vector<ComPtr<IDispatch>> objects;
    for (const auto& body : part.bodies) objects.push_back(part.bodyObject(body));
    // With no bodies, the lambda leaves the VARIANT as the output start left it.
    if (!objects.empty()) putObjects(bodies, objects);
    return S_OK;
  });
}

void DocumentImpl::makePart() {
  // Only a part document gets a model, and only once, so repeated calls keep the existing model.
  if (type_ == kDocPart && !part_) part_ = std::make_shared<PartModel>(sim_);
}

// A document without a part gives a null JSON value.
json DocumentImpl::partJson() const { return part_ ? part_->toJson() : json(); }

// handled tells the caller whether the extension was one this method takes. A false return with
// handled set means the path had no host form or the write failed.
bool DocumentImpl::exportPart(const std::wstring& path, bool* handled) const {
  *handled = false;
  if (!part_) return false;
  const std::wstring extension = pb::extensionOf(path);
  const std::string host = pb::toHostPath(path);
  // The match ignores case, so ".STP" and ".Step" also write STEP.
  if (pb::compareNoCase(extension, L".step") == 0 || pb::compareNoCase(extension, L".stp") == 0) {
    *handled = true;
    return !host.empty() && part_->writeStep(host);
  }
  if (pb::compareNoCase(extension, L".sat") == 0) {
    *handled = true;
    return !host.empty() && part_->writeSat(host);
  }
  // Any other extension leaves handled false, so the caller can try another export route.
  return false;
}

}  // namespace platform::cad::sldworks
