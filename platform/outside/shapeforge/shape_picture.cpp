/*
 * Draws a shaded picture of a shape into a PNG by rasterising the kernel's triangulation in
 * software. WritePicture meshes the shape, has Triangles gather every triangle in world
 * coordinates, and projects the corners onto a fixed oblique camera's right and up axes. The
 * projected extent is scaled to fit the image with a margin. Each triangle is then filled pixel by
 * pixel with one flat shade, and a depth buffer keeps only the nearest surface at each pixel.
 */
#include "platform/outside/shapeforge/shape_picture.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace shapepicture {

namespace {

// The largest extent of the shape's rough box; 0 for an empty shape.
double Extent(const TopoDS_Shape& shape) {
  Bnd_Box rough;
  BRepBndLib::Add(shape, rough);
  if (rough.IsVoid()) return 0;
  double x0, y0, z0, x1, y1, z1;
  rough.Get(x0, y0, z0, x1, y1, z1);
  return std::max({x1 - x0, y1 - y0, z1 - z0});
}

struct Triangle {
  gp_Pnt p[3];
};

// Faces with no triangulation are skipped. Each node is moved by its face's location, so the
// triangles of a placed or repeated face land where that face sits.
std::vector<Triangle> Triangles(const TopoDS_Shape& shape) {
  std::vector<Triangle> out;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    const gp_Trsf place = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= mesh->NbTriangles(); ++i) {
      int a, b, c;
      mesh->Triangle(i).Get(a, b, c);
      // Swapping two corners flips the winding, so the normal later taken as (b - a) x (c - a)
      // points out of a reversed face as well.
      if (reversed) std::swap(b, c);
      out.push_back({{mesh->Node(a).Transformed(place), mesh->Node(b).Transformed(place),
                      mesh->Node(c).Transformed(place)}});
    }
  }
  return out;
}

}  // namespace


bool WritePicture(const TopoDS_Shape& shape, const std::string& pngPath, int width, int height) {
  const double extent = Extent(shape);
  // The negated test also rejects a NaN extent. Sizes under 16 pixels are refused before any
  // meshing.
  if (!(extent > 0) || width < 16 || height < 16) return false;
  // A triangulation made for measuring is finer than a picture needs and is
  // kept; otherwise one fine enough to show a tooth's flanks.
  BRepMesh_IncrementalMesh mesh(shape, 2e-3 * extent, false, 0.2);
  const std::vector<Triangle> triangles = Triangles(shape);
  // A shape whose faces yield no triangles, such as a wire-only shape, gets no picture.
  if (triangles.empty()) return false;

  // An oblique view from above: the camera's right, up and towards-viewer
  // axes, with the model's z axis pointing up in the picture.
  const gp_Vec toViewer = gp_Vec(1.0, -1.3, 1.0).Normalized();
  // Right is z x toViewer, which is horizontal. Up = toViewer x right then has a positive z
  // component, here (-1, 1.3, 2.69) before normalising.
  const gp_Vec right = gp_Vec(0, 0, 1).Crossed(toViewer).Normalized();
  const gp_Vec up = toViewer.Crossed(right).Normalized();
  const gp_Vec light = (toViewer * 1.0 + up * 0.6 - right * 0.5).Normalized();

  double u0 = std::numeric_limits<double>::max(), u1 = -u0, v0 = u0, v1 = -u0;
  for (const Triangle& t : triangles)
    for (const gp_Pnt& p : t.p) {
      const gp_Vec q(p.XYZ());
      u0 = std::min(u0, q.Dot(right));
      u1 = std::max(u1, q.Dot(right));
      v0 = std::min(v0, q.Dot(up));
      v1 = std::max(v1, q.Dot(up));
    }
  const double margin = 0.06;
  // At 640 x 480 with a 0.06 margin, 563.2 x 422.4 pixels are usable. The smaller ratio wins so
  // the whole projection fits. The 1e-12 floor keeps a zero span from dividing by zero.
  const double scale = std::min(width * (1 - 2 * margin) / std::max(u1 - u0, 1e-12),
                                height * (1 - 2 * margin) / std::max(v1 - v0, 1e-12));
  const double cu = (u0 + u1) / 2, cv = (v0 + v1) / 2;

  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(250, 250, 250));
  // Depth is the dot with toViewer, so a larger value is nearer the camera. Starting at the lowest
  // double lets the first triangle at a pixel always win.
  std::vector<double> depth(static_cast<size_t>(width) * height, -std::numeric_limits<double>::max());

  for (const Triangle& t : triangles) {
    const gp_Vec a(t.p[0].XYZ()), b(t.p[1].XYZ()), c(t.p[2].XYZ());
    gp_Vec normal = (b - a).Crossed(c - a);
    if (normal.Magnitude() < 1e-30) continue;
    normal.Normalize();
    // Faces turned away are lit as seen from behind, so that an open or
    // inside-out shell still shows.
    const double facing = normal.Dot(toViewer);
    // The absolute value lights both sides alike. Shade runs from 0.25 to 1, so the front blue
    // channel spans 62 to 230.
    const double lambert = std::fabs(normal.Dot(light));
    const double shade = 0.25 + 0.75 * lambert;
    const QRgb colour = facing >= 0 ? qRgb(static_cast<int>(90 * shade + 40), static_cast<int>(130 * shade + 40),
                                           static_cast<int>(180 * shade + 50))
                                    : qRgb(static_cast<int>(200 * shade), static_cast<int>(90 * shade),
                                           static_cast<int>(80 * shade));
    double x[3], y[3], z[3];
    const gp_Vec* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      x[i] = width / 2.0 + (corners[i]->Dot(right) - cu) * scale;
      // Screen rows grow downward, so the up coordinate is subtracted.
      y[i] = height / 2.0 - (corners[i]->Dot(up) - cv) * scale;
      z[i] = corners[i]->Dot(toViewer);
    }
    // This is twice the signed screen area. The weights below divide by it, which makes either
    // winding give the same inside test.
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area) < 1e-12) continue;
    const int xmin = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
    const int xmax = std::min(width - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
    const int ymin = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
    const int ymax = std::min(height - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
    for (int py = ymin; py <= ymax; ++py) {
      QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(py));
      for (int px = xmin; px <= xmax; ++px) {
        const double sx = px + 0.5, sy = py + 0.5;
        // These are the barycentric weights of the pixel centre. All three are non-negative only
        // when the centre lies inside or on the triangle.
        const double w0 = ((x[1] - sx) * (y[2] - sy) - (x[2] - sx) * (y[1] - sy)) / area;
        const double w1 = ((x[2] - sx) * (y[0] - sy) - (x[0] - sx) * (y[2] - sy)) / area;
        const double w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double d = w0 * z[0] + w1 * z[1] + w2 * z[2];
        double& nearest = depth[static_cast<size_t>(py) * width + px];
        // On equal depth the triangle drawn earlier keeps the pixel.
        if (d <= nearest) continue;
        nearest = d;
        row[px] = colour;
      }
    }
  }
  return image.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace shapepicture
