#pragma once
// How opaque a translucent wireframe or point cloud looks. Each line or point
// is blended on its own: where the mesh's edges lie closer together than the
// pixels (a large mesh seen whole), the fragments of one layer of its surface
// pile up and the layer turns opaque, hiding whatever lies behind it, though
// its coarse stand-in with fewer and longer edges lets it show. Drawn with
// the opacity that makes the fragments falling on a pixel, together, as
// opaque as the object's opacity, each layer of the mesh is as translucent as
// its surface, at any number of triangles.

#include <vtkPolyData.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace scene3d {

// Triangles (polygons) measured at the most, spread evenly over the mesh.
constexpr long long kCoverageSample = 1024;

// What the mesh is drawn as (the display modes of the sample objects).
enum class DrawnAs { Surface = 0, Wireframe = 1, Points = 2 };

// The fragments that fall on one pixel covered by the mesh, on average over
// its polygons as they are drawn now: every polygon draws each of its edges
// (lineWidth pixels wide) or each of its corners (squares of pointSize), the
// edges and corners it shares with its neighbours included. objectToClip
// takes the mesh's coordinates to the clip space of a viewport of that many
// pixels. At least 1; 1 for a surface, for a mesh without polygons and for
// one seen edge-on or behind the camera.
double fragmentsPerPixel(vtkPolyData* data, const glm::dmat4& objectToClip, const glm::dvec2& viewportPixels,
                         DrawnAs drawnAs, double lineWidth, double pointSize);

// The opacity of one fragment such that `fragments` of them over one pixel
// are as opaque as one of `opacity`.
double fragmentOpacity(double opacity, double fragments);

}  // namespace scene3d
