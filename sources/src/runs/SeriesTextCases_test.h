#pragma once
// Folder states as a record and a folder leave them, with the console's
// words for each: the table both programs' wordings are checked against.

#include "runs/SeriesText.h"
#include "world/SeriesState.h"

#include <functional>
#include <string>
#include <vector>

namespace runs::test {

struct SeriesTextCase {
  const char* name;
  std::function<void(SeriesState&)> make;
  const char* english;
};

inline SeriesState stateOf(const SeriesTextCase& c) {
  SeriesState s;
  s.kind = SeriesState::Kind::NotOneRun;
  s.started = "14:02";
  s.source = "80 kV";
  c.make(s);
  return s;
}

// Tallies of one series: what the run wrote, what of it is there unchanged,
// changed and missing, the others of that name no record lists, and those
// of an earlier run its record lists as replaced.
inline SeriesState::Tally tally(int expected, int ofRun, int changed = 0, int others = 0, int replaced = 0) {
  SeriesState::Tally t;
  t.expected = expected;
  t.ofRun = ofRun;
  t.changed = changed;
  t.missing = expected - ofRun - changed;
  t.others = others;
  t.replaced = replaced;
  return t;
}

inline const std::vector<SeriesTextCase>& seriesTextCases() {
  using S = SeriesState;
  static const std::vector<SeriesTextCase> cases = {
      {"Empty", [](S& s) { s.kind = S::Kind::Empty; }, ""},
      {"Unrecorded", [](S& s) { s.kind = S::Kind::Unrecorded; }, ""},
      {"Whole",
       [](S& s) {
         s.kind = S::Kind::Whole;
         s.tallies = {tally(4, 4), tally(1, 1), tally(1, 1)};
         s.source = "20 keV";
       },
       "4 radiographs of the run of 14:02 at 20 keV"},
      {"WholeOfOne",
       [](S& s) {
         s.kind = S::Kind::Whole;
         s.tallies = {tally(1, 1), tally(0, 0), tally(0, 0)};
       },
       "1 radiograph of the run of 14:02 at 80 kV"},
      {"InterruptedReRun",
       [](S& s) {
         s.tallies = {tally(720, 315, 0, 0, 405), tally(40, 0), tally(20, 0)};
         s.ending = S::Ending::Interrupted;
       },
       "315 radiographs of the run of 14:02 at 80 kV, 405 of an earlier run; the run was interrupted"},
      // Whose an image no record lists is, nobody knows: it is not said to be an earlier run's.
      {"InterruptedReRunAndAnImageCopiedIn",
       [](S& s) {
         s.tallies = {tally(720, 315, 0, 1, 405), tally(40, 0), tally(20, 0)};
         s.ending = S::Ending::Interrupted;
       },
       "315 radiographs of the run of 14:02 at 80 kV, 405 of an earlier run, 1 that no record lists; the run was "
       "interrupted"},
      {"FailedOnAnOlderDay",
       [](S& s) {
         s.tallies = {tally(4, 2), tally(1, 0), tally(1, 0)};
         s.started = "2026-12-14 14:02";
         s.ending = S::Ending::Failed;
       },
       "2 radiographs of the run of 2026-12-14 14:02 at 80 kV; the run failed"},
      {"ProgramEndedOverASpectrum",
       [](S& s) {
         s.tallies = {tally(2, 0, 0, 0, 2), tally(1, 0), tally(1, 0)};
         s.source = "spectre.txt";
         s.sourceIsSpectrum = true;
         s.ending = S::Ending::NotFinished;
       },
       "0 radiographs of the run of 14:02 at the spectrum spectre.txt, 2 of an earlier run; the run did not finish "
       "(its program was ended)"},
      {"ShortWithoutEnding",
       [](S& s) { s.tallies = {tally(4, 2), tally(1, 1), tally(1, 1)}; },
       "2 radiographs of the run of 14:02 at 80 kV (4 expected)"},
      {"ChangedAndCopiedIn",
       [](S& s) { s.tallies = {tally(4, 3, 1, 1), tally(1, 1), tally(1, 1)}; },
       "3 radiographs of the run of 14:02 at 80 kV, 1 that no record lists, 1 changed since"},
      {"ADarkImageGone",
       [](S& s) { s.tallies = {tally(4, 4), tally(2, 1, 1), tally(1, 0)}; },
       "4 radiographs of the run of 14:02 at 80 kV, 1 of 2 reference images of that run, 1 changed since, 0 of 1 "
       "dark image of that run"},
      {"UnknownSource",
       [](S& s) {
         s.tallies = {tally(4, 2), tally(1, 1), tally(1, 1)};
         s.source.clear();
         s.ending = S::Ending::Interrupted;
       },
       "2 radiographs of the run of 14:02 at an unknown source; the run was interrupted"},
      {"BeingWritten",
       [](S& s) {
         s.kind = S::Kind::BeingWritten;
         s.holder = "Pelorix_cmd, process 41 on host lab";
         s.imagesSoFar = 153;
         s.imagesInAll = 400;
       },
       "being written by Pelorix_cmd, process 41 on host lab, 153 images so far"},
      {"BeingWrittenWithoutARecordYet",
       [](S& s) {
         s.kind = S::Kind::BeingWritten;
         s.holder = "Pelorix_cmd, process 41 on host lab";
       },
       "being written by Pelorix_cmd, process 41 on host lab"},
      {"FolderUnreadable",
       [](S& s) {
         s.unreadable = S::Unreadable::Folder;
         s.unreadablePath = "/p/projections";
         s.unreadableWhy = "Permission denied";
       },
       "the projections folder /p/projections cannot be read: Permission denied"},
      // A run killed outright: the images it wrote after its record was
      // last written are counted as its own, proven so by their marks.
      {"KilledOutright",
       [](S& s) {
         s.tallies = {tally(720, 164), tally(40, 0), tally(20, 0)};
         s.started = "16:28";
         s.ending = S::Ending::NotFinished;
       },
       "164 radiographs of the run of 16:28 at 80 kV; the run did not finish (its program was ended)"},
      {"RecordUnreadable",
       [](S& s) {
         s.unreadable = S::Unreadable::Record;
         s.unreadablePath = "series.key";
         s.unreadableWhy = "cannot be read";
       },
       "its record series.key cannot be read"},
  };
  return cases;
}

// Why a reconstruction does not start on a folder, with what to do, in
// the console's words and in the desktop program's (its source texts: the
// console's but for where the simulation is run again).
struct NoSeriesTextCase {
  const char* name;
  std::function<void(NoSeries&)> make;
  // What both programs say, then how each ends it.
  const char* said;
  enum class Then { Nothing, RunAgain, DeleteThenRunAgain } then;
};

// The case's text ended with a program's words for running again.
inline std::string textOf(const NoSeriesTextCase& c, const char* runAgain, const char* thenRunAgain) {
  switch (c.then) {
    case NoSeriesTextCase::Then::RunAgain:
      return std::string(c.said) + runAgain;
    case NoSeriesTextCase::Then::DeleteThenRunAgain:
      return std::string(c.said) + thenRunAgain;
    case NoSeriesTextCase::Then::Nothing:
      break;
  }
  return c.said;
}

inline std::string englishOf(const NoSeriesTextCase& c) {
  return textOf(c, " Run the acquisition again.", ", then run the acquisition again.");
}

inline std::string desktopOf(const NoSeriesTextCase& c) {
  return textOf(c, " Please run the simulation again in the Projections tab.",
                ", then run the simulation again in the Projections tab.");
}

inline NoSeries noSeriesOf(const NoSeriesTextCase& c) {
  NoSeries n;
  n.folder = "/p/projections";
  n.state.kind = SeriesState::Kind::NotOneRun;
  n.state.started = "14:02";
  n.state.source = "80 kV";
  c.make(n);
  return n;
}

inline const std::vector<NoSeriesTextCase>& noSeriesTextCases() {
  using S = SeriesState;
  using Then = NoSeriesTextCase::Then;
  static const std::vector<NoSeriesTextCase> cases = {
      // Deleting them, not a new run, is what works: a new run keeps them.
      {"AnImageNoRecordListsBesideAWholeSeries",
       [](NoSeries& n) {
         n.state.tallies = {tally(4, 4, 0, 1), tally(1, 1), tally(1, 1)};
         n.besideWholeSeries = true;
         n.unlisted = 1;
         n.unlistedNames = "proj_0500.tif";
       },
       "The projections folder /p/projections holds 1 image(s) of the series' names that the record of its series "
       "does not list (proj_0500.tif), left by an earlier run or copied in. Delete them, then start the "
       "reconstruction again.",
       Then::Nothing},
      {"AnInterruptedRun",
       [](NoSeries& n) {
         n.state.tallies = {tally(4, 2), tally(1, 0), tally(1, 0)};
         n.state.ending = S::Ending::Interrupted;
       },
       "The projections folder /p/projections holds no whole series: 2 radiographs of the run of 14:02 at 80 kV; the "
       "run was interrupted.",
       Then::RunAgain},
      // What a new run would keep is deleted first.
      {"AnInterruptedRunAndImagesANewRunKeeps",
       [](NoSeries& n) {
         n.state.tallies = {tally(4, 2, 0, 4), tally(1, 0), tally(1, 0)};
         n.state.ending = S::Ending::Interrupted;
         n.unlisted = 4;
         n.unlistedNames = "proj_0500.tif, proj_0501.tif, proj_0502.tif and 1 others";
       },
       "The projections folder /p/projections holds no whole series: 2 radiographs of the run of 14:02 at 80 kV, 4 that "
       "no record lists; the run was interrupted. Delete proj_0500.tif, proj_0501.tif, proj_0502.tif and 1 others, "
       "which no record lists and a new run would keep",
       Then::DeleteThenRunAgain},
      {"ARunKilledOutright",
       [](NoSeries& n) {
         n.state.tallies = {tally(4, 3), tally(1, 0), tally(1, 0)};
         n.state.ending = S::Ending::NotFinished;
       },
       "The projections folder /p/projections holds no whole series: 3 radiographs of the run of 14:02 at 80 kV; the "
       "run did not finish (its program was ended).",
       Then::RunAgain},
      // Too little memory left to read the record says memory and the limit
      // met: a new run would only lose the series there.
      {"ARecordRefusedForTheMemoryLeft",
       [](NoSeries& n) {
         n.state.unreadable = S::Unreadable::RecordForMemory;
         n.state.unreadablePath = "series.key";
         n.state.unreadableWhy = "cannot be read: its 3 lines need 12 MB of memory, the memory limit of the process's "
                                 "control group leaves the program 0 B";
       },
       "There is not enough memory to judge the projections folder /p/projections: its record series.key cannot be "
       "read: its 3 lines need 12 MB of memory, the memory limit of the process's control group leaves the program "
       "0 B. Free memory or raise that limit, then start the reconstruction again.",
       Then::Nothing},
  };
  return cases;
}

}  // namespace runs::test
