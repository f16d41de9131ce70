// The extension of a part document: selection by name, the feature added
// last, the user-preference toggles and the mass properties.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <utility>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS.hxx>

#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using pc::ComPtr;
using json = nlohmann::json;
using pc::E_FAIL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

constexpr double kPickDistance = 1e-6;  // metres: how close a point picks an entity

// ---- the extension ----

class ExtensionView : public SimObject<IModelDocExtension> {
 public:
  explicit ExtensionView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT SelectByID2(BSTR name, BSTR type, double x, double y, double z, VARIANT_BOOL append, int32_t mark,
                      IDispatch*, int32_t option, VARIANT_BOOL* done) override {
    const std::string wanted = pb::wideToUtf8(pc::stringView(name)), kind = pb::wideToUtf8(pc::stringView(type));
    const MemberCall call = loggedQuiet("Extension.SelectByID2", "\"" + wanted + "\", " + kind + ", " + xyz(x, y, z) +
                                                                     ", " + flag(append) + ", " +
                                                                     std::to_string(mark) + ", " +
                                                                     std::to_string(option));
    return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
      ComPtr<IDispatch> found;
      int32_t selType = kSelNothing;
      std::string description;
      // A name that is empty or only spaces means selection by point: "" and "   " both go to
      // pick.
      const bool byName = wanted.find_first_not_of(' ') != std::string::npos;
      if (byName) {
        if (auto feature = part.byName(wanted)) {
          found = part.featureObject(feature);
          // The type string only sets the selection kind of a named feature: "PLANE", "AXIS" and
          // "SKETCH" map to their kinds, anything else to body features.
          selType = kind == "PLANE" ? kSelDatumPlanes : kind == "AXIS" ? kSelDatumAxes
                    : kind == "SKETCH" ? kSelSketches : kSelBodyFeatures;
          description = feature->name;
        }
      } else {
        found = pick(part, kind, gp_Pnt(x, y, z), selType, description);
      }
      // When nothing matches, the call still succeeds and done is not set true.
      if (!found) return S_OK;
      // append decides whether the earlier selection is kept; done turns true only when the part
      // accepts the selection.
      const bool selected = part.select(found.get(), selType, append != 0, mark, description);
      if (selected && done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }

  HRESULT GetLastFeatureAdded(IFeature** feature) override {
    if (!feature) return E_POINTER;
    return runMember(part_.lock(), logged("Extension.GetLastFeatureAdded"), outs(feature),
                     [&](PartModel& part) -> HRESULT {
                       // With no feature added yet, the answer is S_OK and nothing is handed out.
                       if (!part.lastAdded) return S_OK;
                       return handOutAs(part.featureObject(part.lastAdded), feature);
                     });
  }

  HRESULT SetUserPreferenceToggle(int32_t preference, int32_t option, VARIANT_BOOL value,
                                  VARIANT_BOOL* done) override {
    const MemberCall call = loggedQuiet("Extension.SetUserPreferenceToggle",
                                        std::to_string(preference) + ", " + std::to_string(option) + ", " + flag(value));
    return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
      // Only the preference number is keyed; option is logged but not stored, and a later call for
      // the same preference overwrites the value.
      part.toggles[preference] = value != 0;
      if (done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }

  HRESULT GetMassProperties(int32_t accuracy, int32_t* status, VARIANT* values) override {
    // A null values pointer answers E_POINTER, with status set to 0 first.
    if (!values) {
      if (status) *status = 0;
      return E_POINTER;
    }
    return runMember(part_.lock(), logged("Extension.GetMassProperties", std::to_string(accuracy)), outs(status, values),
                     [&](PartModel& part) -> HRESULT {
      if (part.bodies.empty()) {
        // A part with no bodies reports status 2 and leaves values untouched.
        if (status) *status = 2;
        return S_OK;
      }
      gp_Pnt centre;
      double area = 0;
      const double volume = part.totalVolume(&centre, &area);
      // The order is centre x, y, z, volume, surface area, then the volume times 1000: a volume of
      // 2e-6 gives 0.002 in the sixth slot.
      putDoubles(values, {centre.X(), centre.Y(), centre.Z(), volume, area, volume * 1000.0});
      return S_OK;
    });
  }

 private:
  // The entity of that kind nearest to the point, within the pick distance.
  static ComPtr<IDispatch> pick(PartModel& part, const std::string& kind, const gp_Pnt& point, int32_t& selType,
                         std::string& description) {
    // Only "VERTEX", "EDGE" and "FACE" search the nearest entity; every other type falls to
    // TopAbs_SHAPE, where only "SOLIDBODY" finds anything.
    const TopAbs_ShapeEnum wanted = kind == "VERTEX" ? TopAbs_VERTEX
                                    : kind == "EDGE" ? TopAbs_EDGE
                                    : kind == "FACE" ? TopAbs_FACE
                                                     : TopAbs_SHAPE;
    if (wanted == TopAbs_SHAPE) {
      if (kind == "SOLIDBODY")
        for (const auto& b : part.bodies) {
          BRepExtrema_DistShapeShape d(b->shape, BRepBuilderAPI_MakeVertex(point).Vertex());
          if (d.IsDone() && d.Value() < kPickDistance) {
            selType = kSelSolidBodies;
            description = "body " + b->name;
            return part.bodyObject(b);
          }
        }
      return nullptr;
    }
    // best starts at the pick distance, so only entities strictly closer count; each closer find
    // lowers it, and a later entity at the same distance does not replace an earlier one.
    double best = kPickDistance;
    std::shared_ptr<Body> bestBody;
    int bestIndex = 0;
    const TopoDS_Vertex probe = BRepBuilderAPI_MakeVertex(point).Vertex();
    for (const auto& b : part.bodies) {
      const TopTools_IndexedMapOfShape& map =
          wanted == TopAbs_VERTEX ? b->vertices() : wanted == TopAbs_EDGE ? b->edges : b->faces();
      // The maps are indexed from 1, and that index is what vertexObject, edgeObject and
      // faceObject receive.
      for (int i = 1; i <= map.Extent(); ++i) {
        double distance = 0;
        if (wanted == TopAbs_VERTEX) {
          distance = BRep_Tool::Pnt(TopoDS::Vertex(map(i))).Distance(point);
        } else {
          Bnd_Box box;
          BRepBndLib::Add(map(i), box);
          // A box grown by the current best distance that does not contain the point cannot hold
          // anything closer, so the exact distance computation is skipped for it.
          box.Enlarge(best);
          if (box.IsOut(point)) continue;
          BRepExtrema_DistShapeShape d(map(i), probe);
          if (!d.IsDone()) continue;
          distance = d.Value();
        }
        if (distance < best) {
          best = distance;
          bestBody = b;
          bestIndex = i;
        }
      }
    }
    if (!bestBody) return nullptr;
    description = kind + " of " + bestBody->name;
    if (wanted == TopAbs_VERTEX) {
      selType = kSelVertices;
      return part.vertexObject(bestBody, bestIndex);
    }
    if (wanted == TopAbs_EDGE) {
      selType = kSelEdges;
      return part.edgeObject(bestBody, bestIndex);
    }
    selType = kSelFaces;
    return part.faceObject(bestBody, bestIndex);
  }

  std::weak_ptr<PartModel> part_;
};

}  // namespace

ComPtr<IModelDocExtension> makeExtension(std::weak_ptr<PartModel> part) {
  return pc::make<ExtensionView>(std::move(part));
}

}  // namespace platform::cad::sldworks
