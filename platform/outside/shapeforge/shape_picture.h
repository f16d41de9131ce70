// A shaded picture of a solid from the geometry kernel's own triangulation,
// drawn in memory (no display, no graphics driver) and saved as a PNG: the
// part seen obliquely from above, lit from the viewer's upper left, so that
// teeth and coils show without a CAD program.
#pragma once
#include <string>

class TopoDS_Shape;

namespace shapepicture {

// Triangulates the shape (when it has no triangulation yet) and writes the
// picture, width x height pixels. False when the shape has no faces or the
// file cannot be written.
bool WritePicture(const TopoDS_Shape& shape, const std::string& pngPath, int width = 640, int height = 480);

}  // namespace shapepicture
