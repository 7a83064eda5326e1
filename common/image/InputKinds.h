#pragma once
// The kinds of input a record names (MadeFrom::inputs), in the user's words
// and as the records on disk keep them. Records written by earlier versions
// name their inputs with these very words, so a word never changes; whoever
// writes a kind and whoever looks for it share the one constant.

namespace kvr::inputs {

inline constexpr char kRadiographs[] = "radiographs";
inline constexpr char kReferenceImages[] = "reference images";
inline constexpr char kDarkImages[] = "dark images";
inline constexpr char kScatterImages[] = "scatter images";
inline constexpr char kMeshes[] = "meshes";

}  // namespace kvr::inputs
