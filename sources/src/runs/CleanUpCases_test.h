#pragma once
// What a new series' clean-up finds in a project after a whole series, and
// what goes: one table that the console program's run (removeStaleBefore-
// ANewSeries) and the desktop program's run (after its question) are both
// held to. Paths are written "P/name" (the projections folder), "T/name"
// (the project's "tmp") and "R/name" (the reconstruction folder).

#include "common/image/AtomicFile.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "runs/RunFiles.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace runs::test {

// "P/proj_0000.tif" as a path of the World's project.
inline std::string projectPath(const World& world, const std::string& spec) {
  const std::string name = spec.substr(2);
  switch (spec.at(0)) {
    case 'P':
      return world.projectionsDirectory + "/" + name;
    case 'T':
      return world.temporaryDirectory() + "/" + name;
    default:
      return underFolder(world.projectDirectory, world.reconstructionDirectory) + "/" + name;
  }
}

// A file made from `inputs`, with its record beside it ("<name>.key", or `record`).
inline void madeFile(const World& world, const std::string& spec, const std::vector<std::string>& inputs,
                     const char* kind = "radiographs", const std::string& record = {}) {
  const std::string file = projectPath(world, spec);
  boost::filesystem::create_directories(boost::filesystem::path(file).parent_path());
  kvr::test::writeFile(file, "made from the old series");
  kvr::MadeFrom made;
  for (const std::string& input : inputs) made.input(kind, projectPath(world, input));
  kvr::writeRecord(record.empty() ? kvr::recordPathOf(file).string() : projectPath(world, record), made.output(file));
}

// What a file the user put somewhere holds.
inline constexpr char kUsersContent[] = "the user's";

inline void userFile(const World& world, const std::string& spec) {
  const std::string file = projectPath(world, spec);
  boost::filesystem::create_directories(boost::filesystem::path(file).parent_path());
  kvr::test::writeFile(file, kUsersContent);
}

// Another project beside this one ("<project>/other"), with its own series
// image "proj_0000.tif" of another content than this project's.
inline World otherProject(const World& w) {
  World other = w;
  other.projectDirectory = w.projectDirectory + "/other";
  other.projectionsDirectory = other.projectDirectory + "/projections";
  other.reconstructionDirectory = other.projectDirectory + "/reconstruction";
  boost::filesystem::create_directories(other.temporaryDirectory());
  boost::filesystem::create_directories(other.projectionsDirectory);
  kvr::test::writeFile(other.projectionsDirectory + "/proj_0000.tif", "another project's image");
  return other;
}

// This project's series gone from its projections folder (a first run into
// an empty folder): the folder stays, empty.
inline void noSeriesOfThisProject(const World& w) {
  boost::filesystem::remove_all(w.projectionsDirectory);
  boost::filesystem::create_directories(w.projectionsDirectory);
}

// The folder `folder` of the World (its "tmp" or its reconstruction folder)
// is a link to the other project's.
inline void sharedWithTheOther(const std::string& folder, const std::string& others) {
  boost::filesystem::create_directories(others);
  boost::filesystem::create_directory_symlink(others, folder);
}

// A whole series of 20 projections, then a run of the same set-up over it
// ended `how` after 16 of its images.
inline void replacedSeries(const World& w, RunEnding how) {
  World twenty = w;
  twenty.n = 20;
  fakeRun(twenty, w.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  replacingRun(twenty, w.projectionsDirectory, 2.0f, 16, how);
}

struct CleanUpCase {
  const char* name;
  // The folders as the case finds them, the whole series of the World in place.
  std::function<void(const World&)> plant;
  // Removed by either program's run; kept by both.
  std::vector<std::string> gone, kept;
  // Results a user would miss: removed only on the yes of the desktop
  // program's question, which names them; the console program keeps them.
  // Nothing goes that no record of this project vouches for.
  std::vector<std::string> askedFor;
  // Files at names the new run writes that no record vouches for as an
  // earlier run's: the console program, which asks nobody, refuses the run
  // before it writes or removes anything (every file of the case stays,
  // these byte for byte); the desktop program's question names them and its
  // yes writes the new images over them. No log line says they stay.
  std::vector<std::string> writtenOver = {};
};

// A temporary file of this process's writes ("<name>.<mark>-<n>.part"), as
// one killed outright leaves it: the series' record of any run of this
// process names the mark.
inline std::string unfinishedWrite(const std::string& spec, int counter) {
  return spec + "." + kvr::temporaryNameMark() + "-" + std::to_string(counter) + ".part";
}

inline void PrintTo(const CleanUpCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<CleanUpCase> cleanUpCases() {
  return {
      {"WhatTheRecordsSayWasMadeFromTheOldSeries",
       [](const World& w) {
         userFile(w, "P/MCS_scatter_filtered_0000.tif");
         madeFile(w, "P/proj_00008x8x1.raw", {"P/MCS_scatter_filtered_0000.tif"}, "scatter images",
                  "P/scatterMerge_8x8.key");
         madeFile(w, "P/meanFlat_8x8.raw", {"P/ref_0000.tif"});
         madeFile(w, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
       },
       {"P/proj_00008x8x1.raw", "P/MCS_scatter_filtered_0000.tif", "P/scatterMerge_8x8.key", "P/meanFlat_8x8.raw",
        "P/meanFlat_8x8.raw.key", "T/processedProjs_8x8x4.raw", "T/processedProjs_8x8x4.raw.key"},
       {},
       {}},
      // A Monte Carlo stage whose merge never came: its record vouches for its images.
      {"TheScatterImagesOfAnEarlierRun",
       [](const World& w) {
         userFile(w, "P/MCS_scatter_filtered_0000.tif");
         kvr::MadeFrom made = scatterRecordOf(w);
         made.output(projectPath(w, "P/MCS_scatter_filtered_0000.tif"));
         kvr::writeRecord(projectPath(w, "P/MCS_scatter.key"), made);
       },
       {"P/MCS_scatter_filtered_0000.tif", "P/MCS_scatter.key"},
       {},
       {}},
      {"AReconstructionOfTheOldSeries", [](const World& w) { madeFile(w, "R/rec_4x4x4.raw", {"P/proj_0000.tif"}); },
       {},
       {},
       {"R/rec_4x4x4.raw", "R/rec_4x4x4.raw.key"}},
      {"AReconstructionOfAnotherFolder",
       [](const World& w) {
         userFile(w, "R/elsewhere/proj_0000.tif");
         madeFile(w, "R/rec_4x4x4.raw", {"R/elsewhere/proj_0000.tif"});
       },
       {},
       {"R/rec_4x4x4.raw", "R/rec_4x4x4.raw.key"},
       {}},
      // Another project's "tmp" behind a link: nothing there is this project's.
      {"ATemporaryFolderThatIsALink",
       [](const World& w) {
         const World other = otherProject(w);
         madeFile(other, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
         boost::filesystem::create_directory_symlink(other.temporaryDirectory(), w.temporaryDirectory());
       },
       {},
       {"T/processedProjs_8x8x4.raw", "T/processedProjs_8x8x4.raw.key"},
       {}},
      // A scratch folder shared with another project of the same layout: both
      // records name "../projections/proj_0000.tif", but only this project's
      // read this project's image.
      {"ATemporaryLinkToAScratchFolderOfTwoProjects",
       [](const World& w) {
         const World other = otherProject(w);
         madeFile(other, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
         boost::filesystem::create_directory_symlink(other.temporaryDirectory(), w.temporaryDirectory());
         madeFile(w, "T/processedProjs_4x4x4.raw", {"P/proj_0000.tif"});
       },
       {"T/processedProjs_4x4x4.raw", "T/processedProjs_4x4x4.raw.key"},
       {"T/processedProjs_8x8x4.raw", "T/processedProjs_8x8x4.raw.key"},
       {}},
      // A scratch folder another project's "tmp" is, reached through this
      // project's link, with this project's series gone: the other's records
      // name the other's images, never this project's absent ones.
      {"AScratchFolderOfAnotherProjectWithNoSeriesHere",
       [](const World& w) {
         noSeriesOfThisProject(w);
         const World other = otherProject(w);
         madeFile(other, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
         madeFile(other, "T/meanFlat_8x8.raw", {"P/proj_0000.tif"}, "reference images");
         sharedWithTheOther(w.temporaryDirectory(), other.temporaryDirectory());
       },
       {},
       {"T/processedProjs_8x8x4.raw", "T/processedProjs_8x8x4.raw.key", "T/meanFlat_8x8.raw",
        "T/meanFlat_8x8.raw.key"},
       {}},
      // This project's stack, its series since deleted by hand: a record
      // whose images are gone tells nothing of whose the stack is.
      {"AStackWhoseSeriesIsGone",
       [](const World& w) {
         madeFile(w, "T/processedProjs_4x4x4.raw", {"P/proj_0000.tif"});
         noSeriesOfThisProject(w);
       },
       {},
       {"T/processedProjs_4x4x4.raw", "T/processedProjs_4x4x4.raw.key"},
       {}},
      // The same for a reconstruction folder the two projects share.
      {"AReconstructionFolderOfAnotherProjectWithNoSeriesHere",
       [](const World& w) {
         noSeriesOfThisProject(w);
         const World other = otherProject(w);
         sharedWithTheOther(underFolder(w.projectDirectory, w.reconstructionDirectory),
                            other.reconstructionDirectory);
         madeFile(other, "R/rec_4x4x4.raw", {"P/proj_0000.tif"});
       },
       {},
       {"R/rec_4x4x4.raw", "R/rec_4x4x4.raw.key"},
       {}},
      // A longer series (14 projections: more than either program's new
      // run), its band images saved: the band images go with it, those of
      // every image, whatever the new run writes.
      {"BandImagesOfALongerSeries",
       [](const World& w) {
         World longer = w;
         longer.n = 14;
         longer.saveImageComponentsSeparately = true;
         longer.components = 2;
         fakeRun(longer, w.projectionsDirectory, 2.0f, SeriesEnd::Whole);
       },
       {"P/proj_0012.tif", "P/proj_0013.tif", "P/proj_0000_component_000.tif", "P/proj_0003_component_001.tif",
        "P/proj_0013_component_001.tif", "P/ref_0000_component_000.tif", "P/ref_0000_component_001.tif"},
       {},
       {}},
      // A longer run killed outright after fifteen images, its record last
      // written after thirteen: the two others are its own too.
      {"TheImagesOfAKilledRun",
       [](const World& w) {
         World longer = w;
         longer.n = 16;
         noSeriesOfThisProject(w);
         killedRun(longer, w.projectionsDirectory, 2.0f, 13, 15);
       },
       {"P/proj_0012.tif", "P/proj_0013.tif", "P/proj_0014.tif"},
       {},
       {}},
      // A run over a series of 20 projections, ended one way or another
      // after 16 of its images: what the user agreed it replaces is gone or
      // still listed by its record, never left unlisted; copies planted
      // since (cp -p: their times are those of the run's images) stay. The
      // next runs (of 4 and 12) write over the rest.
      {"ASeriesReplacedByARunKilledOutright",
       [](const World& w) {
         replacedSeries(w, RunEnding::KilledOutright);
         copyKeepingTimes(projectPath(w, "P/proj_0001.tif"), projectPath(w, "P/proj_0025.tif"));
         copyKeepingTimes(projectPath(w, "P/proj_0001.tif"), projectPath(w, "P/proj_0019.tif"));
       },
       {"P/proj_0012.tif", "P/proj_0015.tif", "P/proj_0016.tif", "P/proj_0018.tif"},
       {"P/proj_0019.tif", "P/proj_0025.tif"},
       {}},
      {"ASeriesReplacedByARunInterrupted", [](const World& w) { replacedSeries(w, RunEnding::Interrupted); },
       {"P/proj_0012.tif", "P/proj_0015.tif", "P/proj_0016.tif", "P/proj_0019.tif"},
       {},
       {}},
      {"ASeriesReplacedByARunThatFailed", [](const World& w) { replacedSeries(w, RunEnding::Failed); },
       {"P/proj_0012.tif", "P/proj_0015.tif", "P/proj_0016.tif", "P/proj_0019.tif"},
       {},
       {}},
      {"ASeriesReplacedByARunStopped", [](const World& w) { replacedSeries(w, RunEnding::Stopped); },
       {"P/proj_0012.tif", "P/proj_0015.tif", "P/proj_0016.tif", "P/proj_0019.tif"},
       {},
       {}},
      // The images kept on another disk: the folder's rules are those of a real one.
      {"AProjectionsFolderThatIsALink",
       [](const World& w) {
         const std::string real = w.projectDirectory + "/elsewhere";
         boost::filesystem::rename(w.projectionsDirectory, real);
         boost::filesystem::create_directory_symlink(real, w.projectionsDirectory);
         madeFile(w, "P/meanFlat_8x8.raw", {"P/ref_0000.tif"});
         madeFile(w, "R/rec_4x4x4.raw", {"P/proj_0000.tif"});
       },
       {"P/meanFlat_8x8.raw", "P/meanFlat_8x8.raw.key"},
       {},
       {"R/rec_4x4x4.raw", "R/rec_4x4x4.raw.key"}},
      // A link inside the folder, where a record names a made file: neither
      // the link nor what it leads to is deleted.
      {"ALinkInsideTheFolder",
       [](const World& w) {
         userFile(w, "R/keep/mean.raw");
         madeFile(w, "P/meanFlat_8x8.raw", {"P/ref_0000.tif"});
         boost::filesystem::remove(projectPath(w, "P/meanFlat_8x8.raw"));
         boost::filesystem::create_symlink(projectPath(w, "R/keep/mean.raw"), projectPath(w, "P/meanFlat_8x8.raw"));
       },
       {"P/meanFlat_8x8.raw.key"},
       {"P/meanFlat_8x8.raw", "R/keep/mean.raw"},
       {}},
      {"AMadeFileReplacedByHandAfterItsRecord",
       [](const World& w) {
         madeFile(w, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
         boost::filesystem::remove(projectPath(w, "T/processedProjs_8x8x4.raw"));
         userFile(w, "T/processedProjs_8x8x4.raw");
       },
       {"T/processedProjs_8x8x4.raw.key"},
       {"T/processedProjs_8x8x4.raw"},
       {}},
      // No record vouches for it: both programs keep it, and say so in the log.
      {"AnImageNoRecordVouchesFor", [](const World& w) { userFile(w, "P/proj_0099.tif"); }, {}, {"P/proj_0099.tif"}, {}},
      // The user's own files, and a file of this program's name that no
      // record vouches for or that has changed since its record.
      {"TheUsersFiles",
       [](const World& w) {
         for (const char* file : {"P/notes.txt", "P/scan_0001.tif", "P/meanFlat_32x32.raw", "R/rec_2x2x2.raw"})
           userFile(w, file);
         madeFile(w, "P/meanDark_8x8.raw", {"P/dark_0000.tif"});
         userFile(w, "P/meanDark_8x8.raw");
       },
       {"P/meanDark_8x8.raw.key"},
       {"P/notes.txt", "P/scan_0001.tif", "P/meanFlat_32x32.raw", "R/rec_2x2x2.raw", "P/meanDark_8x8.raw"},
       {}},
      // The user's own file written at an image's name after the run: its
      // record vouches for it no more, and the next run writes that name.
      {"TheUsersOwnFileAtAnImagesName",
       [](const World& w) {
         boost::filesystem::remove(projectPath(w, "P/proj_0001.tif"));
         userFile(w, "P/proj_0001.tif");
       },
       {},
       {},
       {},
       {"P/proj_0001.tif"}},
      // Files at the temporary names of this program's writes: only those
      // whose mark the series' record names are a killed run's (a regular
      // file of the user's own); the user's files at such names (of an
      // earlier version's pattern, of a mark no record names, a link) and a
      // name of no result stay.
      {"FilesAtTemporaryNames",
       [](const World& w) {
         userFile(w, unfinishedWrite("P/proj_0002.tif", 3));
         userFile(w, unfinishedWrite("P/series.key", 4));
         userFile(w, "P/proj_0001.tif.4242-3.part");
         userFile(w, "P/proj_0003.tif.0123456789abcdef-1.part");
         userFile(w, unfinishedWrite("P/notes.txt", 5));
         boost::filesystem::create_symlink(projectPath(w, unfinishedWrite("P/notes.txt", 5)),
                                           projectPath(w, unfinishedWrite("P/ref_0000.tif", 6)));
       },
       {unfinishedWrite("P/proj_0002.tif", 3), unfinishedWrite("P/series.key", 4)},
       {"P/proj_0001.tif.4242-3.part", "P/proj_0003.tif.0123456789abcdef-1.part", unfinishedWrite("P/notes.txt", 5),
        unfinishedWrite("P/ref_0000.tif", 6)},
       {}},
  };
}

}  // namespace runs::test
