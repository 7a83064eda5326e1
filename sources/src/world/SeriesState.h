#pragma once
// What a projections folder holds, as the series record beside its images
// tells it (runs/SeriesRecord reads and judges it): a plain value that the
// desktop program's views receive.

#include <string>
#include <vector>

struct SeriesState {
  enum class Kind {
    Empty,         // no radiograph, reference or dark image at all
    Whole,         // the images of one run that ended whole, unchanged since
    Unrecorded,    // images without a series record, taken by their names
    BeingWritten,  // another process holds the folder and writes it
    NotOneRun,     // interrupted, mixed with other images, changed or cut short
  };
  Kind kind = Kind::Empty;
  // For the user: what is there, and why it is no series when it is none
  // ("315 radiographs of the run of 14:02 at 80 kV, 405 of an earlier run;
  // the run was interrupted").
  std::string text;
  // Whole: computed from another set-up than the World's, and how it
  // differs ("computed from another set-up than the one shown"): what
  // differs, and the mesh file's name when a mesh does.
  bool otherSetUp = false;
  std::string setUpChange;
  enum class Differs { Nothing, SetUp, Matrices, Meshes } differs = Differs::Nothing;
  std::string mesh;
  // BeingWritten: who holds the folder, as its lock names it, how many
  // images its record lists so far (-1: no record of it yet) and how many
  // the run writes in all (-1: not known).
  std::string holder;
  int imagesSoFar = -1;
  int imagesInAll = -1;
  // Whole: the run's images, in order.
  std::vector<std::string> projections, references, darks;

  // Whether the folder's images may be offered and reconstructed as a series.
  bool usable() const { return kind == Kind::Whole || kind == Kind::Unrecorded; }
};
