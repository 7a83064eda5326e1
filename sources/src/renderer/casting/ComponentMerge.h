#pragma once
// Turns the hit distances of a component and of its sub-components into path
// lengths. Inside is decided by the even-odd rule over all surfaces of the
// component's meshes; each sub-component then takes pieces of the component's
// inside segments, the sub-component placed first keeping an overlap, and a
// sub-component of density 0 cuts a void.

#include "CancelFlag.h"
#include "CastGeometry.h"
#include "ProjectionScreen.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace raster {

// Part of a ray inside one object: owner 0 is the component, k + 1 its k-th
// sub-component.
struct Segment {
  float start;
  float end;
  uint64_t owner;
};

// Places the piece [a, b] of the sub-component `owner` into the ordered,
// disjoint segments, taking only parts of segments the component still owns.
void placePiece(std::vector<Segment>& segments, float a, float b, uint64_t owner);

// Segments of one pixel; sorts the component's list and every sub-component
// list of two or more distances. Empty when the component has fewer than two.
//
// `sourceDistance` is the source's distance along the pixel's ray when the
// source may lie inside an object (NaN otherwise). A closed surface around
// the source is crossed an odd number of times downstream of it, so a list
// of odd length then starts at the source; otherwise its largest distance,
// which has no partner, is left out.
void pixelSegments(std::vector<float>& component, const std::vector<std::vector<float>*>& subComponents,
                   std::vector<Segment>& segments, float sourceDistance = std::numeric_limits<float>::quiet_NaN());

// Adds the segment lengths of every pixel of the window to
// screens[first + owner], except for owners of density 0 (a screen without
// object counts as dense). `sourceDistance(pixel)` is as for pixelSegments;
// null when the source lies outside every object. Once the cancel flag is
// set (read every few thousand pixels) the remaining pixels are left.
void mergeComponent(std::vector<ProjectionScreen>& screens, size_t first, size_t subComponentCount,
                    int threadCount, const std::function<float(int64_t)>& sourceDistance = nullptr,
                    const PixelWindow& window = {}, const CancelFlag& cancel = {});

}  // namespace raster
