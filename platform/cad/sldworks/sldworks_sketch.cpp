// The sketch side of a part: the sketch that opens on a selected plane,
// face or circular edge, its entities, and the sketch manager that makes
// them from sketch coordinates.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <utility>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeArcOfEllipse.hxx>
#include <GC_MakeSegment.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Plane.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>

#include "platform/cad/sldworks/sldworks_views.h"
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks {

namespace pc = platform::com;
using pc::ComPtr;
using json = nlohmann::json;
using pc::E_FAIL;
using pc::E_POINTER;
using pc::S_OK;

// ---- sketches ----

std::optional<Frame> PartModel::selectedPlane() const {
  // The selection is walked from the newest entry, so the last selected plane feature, planar face
  // or circular edge gives the frame.
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    if (auto feature = featureOf(it->object.get()); feature && feature->plane) return *feature->plane;
    if (auto shape = shapeOf(it->object.get()); shape && shape->second.ShapeType() == TopAbs_FACE) {
      const TopoDS_Face face = TopoDS::Face(shape->second);
      Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face));
      // A non-planar face gives no frame, and the search moves on to older entries.
      if (plane.IsNull()) continue;
      gp_Dir normal = plane->Position().Direction();
      // A reversed face points opposite its surface's normal, so the normal is flipped to follow
      // the face.
      if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
      return Frame::ofPlane(plane->Location(), normal);
    }
    // A circular edge gives the plane through its centre, normal to the circle's axis.
    if (auto circle = selectedCircle(*it)) return Frame::ofPlane(circle->Location(), circle->Axis().Direction());
  }
  return std::nullopt;
}

// An edge of the circle from the edge's start to its end, the whole circle
// when the edge is closed.
static TopoDS_Edge circleEdge(const gp_Circ& circle, const TopoDS_Edge& edge) {
  TopoDS_Vertex first, last;
  // Passing true makes first and last follow the edge's orientation, so the arc runs the same way
  // the edge does.
  TopExp::Vertices(edge, first, last, true);
  // A missing vertex, a shared vertex or coincident ends mean the edge is closed, and the whole
  // circle is made.
  if (first.IsNull() || last.IsNull() || first.IsSame(last) ||
      BRep_Tool::Pnt(first).Distance(BRep_Tool::Pnt(last)) < Precision::Confusion())
    return BRepBuilderAPI_MakeEdge(new Geom_Circle(circle)).Edge();
  return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, BRep_Tool::Pnt(first), BRep_Tool::Pnt(last), true).Value())
      .Edge();
}

std::optional<gp_Circ> PartModel::selectedCircle(const Selected& entry) {
  auto shape = shapeOf(entry.object.get());
  if (!shape || shape->second.ShapeType() != TopAbs_EDGE) return std::nullopt;
  return circleOf(TopoDS::Edge(shape->second));
}

// Each call toggles: with a sketch open it closes it, otherwise it opens a new one.
HRESULT PartModel::toggleSketch(bool is3D) {
  if (openSketch) {
    // Closing: the sketch becomes a feature.
    auto sketch = std::move(openSketch);
    // The feature is named as a 3D sketch if either the caller asks for 3D or the sketch was
    // opened as one.
    auto feature = is3D || sketch->is3D ? add(FeatureData::SketchFeature, "3DSketch", "3DProfileFeature")
                                        : add(FeatureData::SketchFeature, "Sketch", "ProfileFeature");
    feature->sketch = sketch;
    // Closing empties the selection, so profile and plane lookups afterwards need a new selection.
    clearSelection();
    return S_OK;
  }
  auto sketch = std::make_shared<Sketch>();
  sketch->is3D = is3D;
  if (!is3D) {
    auto plane = selectedPlane();
    // With no plane selected, E_FAIL comes back and nothing is opened; the selection stays as it
    // was.
    if (!plane) return E_FAIL;
    sketch->frame = *plane;
  } else {
    // A 3D sketch gets the world XY frame; its points use raw model coordinates anyway.
    sketch->frame = Frame::ofPlane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  }
  // A sketch opened on a circular edge (the last selection) keeps that edge
  // selected, to be converted into the sketch.
  std::vector<Selected> kept;
  // Only the last entry is checked, matching selectedPlane, which takes a circle only when no
  // newer entry gave a plane.
  if (!is3D && !selection.empty() && selectedCircle(selection.back())) kept.push_back(selection.back());
  openSketch = sketch;
  // The selection is cleared first and the kept edge put back after, so that edge is the only
  // entry left.
  clearSelection();
  selection = std::move(kept);
  return S_OK;
}

// Needs an open sketch, which every caller checks. The entity is shared between the sketch and the
// returned view.
ComPtr<IDispatch> PartModel::addEntity(SketchEntity entity) {
  auto shared = std::make_shared<SketchEntity>(std::move(entity));
  openSketch->entities.push_back(shared);
  return pc::make<SketchEntityView>(weak_from_this(), shared);
}

namespace {

// ---- sketch entities from sketch coordinates ----

class SketchManagerView : public SimObject<ISketchManager> {
 public:
  explicit SketchManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT SetAddToDB(VARIANT_BOOL on) override {
    // Only stores the flag; the value does not change how this file adds entities.
    return runMember(part_.lock(), logged("SketchManager.AddToDB", flag(on)), outs(), [&](PartModel& part) -> HRESULT {
      part.sketchAddToDB = on != 0;
      return S_OK;
    });
  }
  HRESULT InsertSketch(VARIANT_BOOL rebuild) override {
    // The rebuild flag is only logged; this always toggles a 2D sketch.
    return runMember(part_.lock(), logged("SketchManager.InsertSketch", flag(rebuild)), outs(),
                     [](PartModel& part) { return part.toggleSketch(false); });
  }
  HRESULT CreateLine(double x1, double y1, double z1, double x2, double y2, double z2, IDispatch** segment) override {
    return make("SketchManager.CreateLine", xyz(x1, y1, z1) + " - " + xyz(x2, y2, z2), segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  const gp_Pnt a = at(s, x1, y1, z1), b = at(s, x2, y2, z2);
                  // Ends closer than 1e-9 m give a null edge, which make turns into no segment.
                  if (a.Distance(b) < 1e-9) return {};
                  return BRepBuilderAPI_MakeEdge(GC_MakeSegment(a, b).Value()).Edge();
                });
  }
  HRESULT CreateArc(double xc, double yc, double zc, double xs, double ys, double zs, double xe, double ye, double ze,
                    int32_t direction, IDispatch** segment) override {
    return make("SketchManager.CreateArc",
                xyz(xc, yc, zc) + ", " + xyz(xs, ys, zs) + " - " + xyz(xe, ye, ze) + ", " + std::to_string(direction),
                segment, [&](const Sketch& s) -> TopoDS_Edge {
                  const gp_Pnt c = at(s, xc, yc, zc), a = at(s, xs, ys, zs), b = at(s, xe, ye, ze);
                  const double r = c.Distance(a);
                  // The radius is the distance from centre to start. Only direction 1 or -1 is
                  // accepted, and -1 reverses the normal so the arc runs the other way round.
                  if (r < 1e-9 || (direction != 1 && direction != -1)) return {};
                  gp_Dir normal = s.frame.normal();
                  if (direction < 0) normal.Reverse();
                  // The circle's x axis points at the start point.
                  const gp_Circ circle(gp_Ax2(c, normal, gp_Dir(gp_Vec(c, a))), r);
                  return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, a, b, true).Value()).Edge();
                });
  }
  HRESULT CreateCircleByRadius(double xc, double yc, double zc, double radius, IDispatch** segment) override {
    return make("SketchManager.CreateCircleByRadius", xyz(xc, yc, zc) + ", " + std::to_string(radius), segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  // Written as !(radius > 1e-9) so that a NaN radius is refused too.
                  if (!(radius > 1e-9)) return {};
                  // The circle's x axis follows the sketch's X direction.
                  const gp_Circ circle(gp_Ax2(at(s, xc, yc, zc), s.frame.normal(), s.frame.axes.XDirection()), radius);
                  return BRepBuilderAPI_MakeEdge(new Geom_Circle(circle)).Edge();
                });
  }
  HRESULT CreateEllipse(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor, double xMinor,
                        double yMinor, double zMinor, IDispatch** segment) override {
    return make("SketchManager.CreateEllipse", xyz(xc, yc, zc), segment, [&](const Sketch& s) -> TopoDS_Edge {
      // A full ellipse always uses direction 1, the sketch normal.
      auto e = ellipse(s, at(s, xc, yc, zc), at(s, xMajor, yMajor, zMajor), at(s, xMinor, yMinor, zMinor), 1);
      if (!e) return {};
      return BRepBuilderAPI_MakeEdge(new Geom_Ellipse(*e)).Edge();
    });
  }
  HRESULT CreateEllipticalArc(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor,
                              double xMinor, double yMinor, double zMinor, double xs, double ys, double zs, double xe,
                              double ye, double ze, int32_t direction, IDispatch** segment) override {
    return make("SketchManager.CreateEllipticalArc",
                xyz(xc, yc, zc) + ", " + xyz(xs, ys, zs) + " - " + xyz(xe, ye, ze) + ", " + std::to_string(direction),
                segment, [&](const Sketch& s) -> TopoDS_Edge {
                  if (direction != 1 && direction != -1) return {};
                  auto e = ellipse(s, at(s, xc, yc, zc), at(s, xMajor, yMajor, zMajor), at(s, xMinor, yMinor, zMinor),
                                   direction);
                  if (!e) return {};
                  return BRepBuilderAPI_MakeEdge(
                             GC_MakeArcOfEllipse(*e, at(s, xs, ys, zs), at(s, xe, ye, ze), true).Value())
                      .Edge();
                });
  }
  HRESULT CreateSplineByParameters(VARIANT parameters, IDispatch** segment) override {
    auto values = readDoubles(parameters);
    return make("SketchManager.CreateSplineByParameters",
                std::to_string(values ? values->size() : 0) + " values", segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  // The values are laid out as: dimension, order, pole count, periodic flag, then
                  // the knots, then the poles. Each pole takes as many values as the dimension.
                  // Example: dimension 3, order 4, 4 poles, not periodic gives 8 knots and 4+8+12
                  // = 24 values.
                  if (!values || values->size() < 4) return {};
                  const auto& v = *values;
                  // The header's numbers are checked before they become
                  // integers: a huge or broken value makes no spline.
                  for (size_t i = 0; i < 4; ++i)
                    if (!(v[i] >= 0 && v[i] <= 100000)) return {};
                  const int dimension = static_cast<int>(v[0]), order = static_cast<int>(v[1]);
                  const int count = static_cast<int>(v[2]);
                  const bool periodic = static_cast<int>(v[3]) == 1;
                  // Dimension 4 adds a weight to each pole. Order is degree plus one, and there
                  // must be at least as many poles as the order.
                  if ((dimension != 3 && dimension != 4) || order < 2 || count < order) return {};
                  // A periodic curve lists count+1 knots; an open one lists count+order.
                  const size_t knotCount = static_cast<size_t>(periodic ? count + 1 : count + order);
                  const size_t stride = static_cast<size_t>(dimension);
                  if (v.size() < 4 + knotCount + stride * static_cast<size_t>(count)) return {};
                  TColStd_Array1OfReal flat(1, static_cast<int>(knotCount));
                  for (size_t i = 0; i < knotCount; ++i) flat(static_cast<int>(i) + 1) = v[4 + i];
                  // Knots must never decrease.
                  for (int i = 2; i <= flat.Upper(); ++i)
                    if (flat(i) < flat(i - 1)) return {};
                  // The flat knot list is folded into distinct knots with multiplicities. Example:
                  // 0,0,0,0,1,1,1,1 gives knots {0, 1} with multiplicities {4, 4}.
                  const int distinct = BSplCLib::KnotsLength(flat, periodic);
                  TColStd_Array1OfReal knots(1, distinct);
                  TColStd_Array1OfInteger mults(1, distinct);
                  BSplCLib::Knots(flat, knots, mults, periodic);
                  TColgp_Array1OfPnt poles(1, count);
                  TColStd_Array1OfReal weights(1, count);
                  const size_t base = 4 + knotCount;
                  for (int i = 0; i < count; ++i) {
                    const size_t at0 = base + stride * static_cast<size_t>(i);
                    // Only x, y and z are read; in a 2D sketch at() ignores z.
                    poles(i + 1) = at(s, v[at0], v[at0 + 1], v[at0 + 2]);
                    weights(i + 1) = dimension == 4 ? v[at0 + 3] : 1.0;
                    // Every weight must be positive; a NaN weight fails this too.
                    if (!(weights(i + 1) > 0)) return {};
                  }
                  // The kernel takes degree, so order - 1 is passed.
                  Handle(Geom_BSplineCurve) curve =
                      dimension == 4 ? new Geom_BSplineCurve(poles, weights, knots, mults, order - 1, periodic)
                                     : new Geom_BSplineCurve(poles, knots, mults, order - 1, periodic);
                  return BRepBuilderAPI_MakeEdge(curve).Edge();
                });
  }
  HRESULT CreatePoint(double x, double y, double z, IDispatch** point) override {
    if (!point) return E_POINTER;
    return runMember(part_.lock(), loggedQuiet("SketchManager.CreatePoint", xyz(x, y, z)), outs(point),
                     [&](PartModel& part) -> HRESULT {
                       // With no sketch open, S_OK comes back and *point stays unwritten.
                       if (!part.openSketch) return S_OK;
                       SketchEntity entity;
                       entity.kind = SketchEntity::Point;
                       entity.point = at(*part.openSketch, x, y, z);
                       *point = part.addEntity(entity).detach();
                       return S_OK;
                     });
  }
  HRESULT SketchUseEdge(VARIANT_BOOL chain, VARIANT_BOOL* done) override {
    return runMember(part_.lock(), loggedQuiet("SketchManager.SketchUseEdge", flag(chain)), outs(done),
                     [&](PartModel& part) -> HRESULT {
      if (!part.openSketch) return S_OK;
      bool any = false;
      // Every selected edge is converted, whatever its mark; the chain flag is only logged.
      for (const auto& s : part.selection)
        if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_EDGE) {
          SketchEntity entity;
          entity.edge = TopoDS::Edge(shape->second);
          // A converted edge is sketch geometry of its own: an edge along a
          // circle becomes that circle, or its arc between the same ends.
          if (BRepAdaptor_Curve(entity.edge).GetType() != GeomAbs_Circle)
            if (const auto circle = circleOf(entity.edge)) entity.edge = circleEdge(*circle, entity.edge);
          part.addEntity(entity);
          any = true;
        }
      // done is set only when at least one edge was converted.
      if (any && done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }

 private:
  // A sketch point in model coordinates.
  static gp_Pnt at(const Sketch& s, double x, double y, double z) {
    // A 2D sketch drops z and maps (x, y) through the sketch frame.
    return s.is3D ? gp_Pnt(x, y, z) : s.frame.toModel(x, y, 0);
  }
  static std::optional<gp_Elips> ellipse(const Sketch& s, const gp_Pnt& c, const gp_Pnt& major, const gp_Pnt& minor,
                                         int direction) {
    double a = c.Distance(major), b = c.Distance(minor);
    if (a < 1e-9 || b < 1e-9) return std::nullopt;
    gp_Dir normal = s.frame.normal();
    if (direction < 0) normal.Reverse();
    gp_Dir xDir(gp_Vec(c, major));
    // Example: a = 1 to the major point and b = 2 to the minor point become a = 2, with the x axis
    // toward the minor point.
    if (b > a) {  // the kernel wants the major radius first
      std::swap(a, b);
      xDir = gp_Dir(gp_Vec(c, minor));
    }
    return gp_Elips(gp_Ax2(c, normal, xDir), a, b);
  }
  template <class Make>
  HRESULT make(const char* member, const std::string& text, IDispatch** segment, Make makeEdge) {
    // The shared path for every segment. A null output gives E_POINTER. With no sketch open, or
    // when the edge comes back null or the kernel throws, the result is S_OK with no entity added
    // and *segment unwritten.
    if (!segment) return E_POINTER;
    return runMember(part_.lock(), loggedQuiet(member, text), outs(segment), [&](PartModel& part) -> HRESULT {
      if (!part.openSketch) return S_OK;
      // Geometry the kernel refuses makes no segment.
      TopoDS_Edge edge;
      try {
        edge = makeEdge(*part.openSketch);
      } catch (const Standard_Failure&) {
        edge.Nullify();
      }
      if (edge.IsNull()) return S_OK;
      SketchEntity entity;
      entity.edge = edge;
      *segment = part.addEntity(entity).detach();
      return S_OK;
    });
  }

  std::weak_ptr<PartModel> part_;
};

}  // namespace

ComPtr<ISketchManager> makeSketchManager(std::weak_ptr<PartModel> part) {
  // Each call makes a new manager bound weakly to the part.
  return pc::make<SketchManagerView>(std::move(part));
}

}  // namespace platform::cad::sldworks
