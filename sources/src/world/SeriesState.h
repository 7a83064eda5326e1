#pragma once
// What a projections folder holds, as the series record beside its images
// tells it (runs/SeriesRecord reads and judges it): a plain value that the
// desktop program's views receive.

#include <array>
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

  // What is there, and why it is no series when it is none, as each program
  // words it in its language (the console: runs::seriesStateText, "315
  // radiographs of the run of 14:02 at 80 kV, 405 of an earlier run, 1 that
  // no record lists; the run was interrupted").
  //
  // Whole and NotOneRun from a record: per series of the run, what the
  // folder holds of it against what the run wrote.
  struct Tally {
    int expected = 0;  // the run's count
    int ofRun = 0;     // listed by the record and unchanged
    int changed = 0;   // listed, changed since
    int missing = 0;   // listed or expected, not there
    // There, of an earlier run: images its record lists as those the run
    // was replacing, not yet written over.
    int replaced = 0;
    int others = 0;  // there, no record lists them: whose they are is not known
    bool whole() const {
      return ofRun == expected && changed == 0 && missing == 0 && replaced == 0 && others == 0;
    }
  };
  enum Series { Radiographs, References, Darks };  // the tallies' order
  std::array<Tally, 3> tallies;
  // When the run started, as its record says: "14:02" for a run of today,
  // "2026-12-14 14:02" for an older one.
  std::string started;
  // What lit its images: "80 kV", "20 keV", or the tabulated spectrum's file
  // name when sourceIsSpectrum; empty when the record does not say.
  std::string source;
  bool sourceIsSpectrum = false;
  // How the run ended, when not whole.
  enum class Ending {
    None,         // whole, or its record names no ending
    Interrupted,  // stopped by its user
    Failed,
    NotFinished,  // its record still says it runs, and nobody holds the folder
  } ending = Ending::None;
  // NotOneRun without a record to tell: the folder or its record cannot be
  // read. `unreadablePath` names the folder, or the record by its file name;
  // `unreadableWhy` is the system's reason for the folder, and what follows
  // the record's name for the record ("cannot be read", "is too large to be
  // a record (...)"). RecordForMemory: the record was refused for the memory
  // its lines would take, more than the process has left (its why names the
  // limit met); nothing is known to be wrong with the folder.
  enum class Unreadable { Nothing, Folder, Record, RecordForMemory } unreadable = Unreadable::Nothing;
  std::string unreadablePath, unreadableWhy;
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
