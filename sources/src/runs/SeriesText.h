#pragma once
// The state of a projections folder told to the user: which counts are said,
// in which order and when, once for every language; each program gives its
// words (the console's English here, "315 radiographs of the run of 14:02 at
// 80 kV, 405 of an earlier run, 1 that no record lists; the run was
// interrupted"; the desktop program's in the user's language).

#include "world/SeriesState.h"

#include <string>

namespace runs {

// `Words` gives the phrases as static functions returning one text type:
//   count(int, Series)               "4 radiographs"
//   run(state)                       "the run of 14:02 at 80 kV"
//   ofRun(count, run)                "4 radiographs of the run of 14:02 at 80 kV"
//   ofThatRun(int, count)            "0 of 1 dark image of that run"
//   expected(int), earlier(int)      " (4 expected)", ", 2 of an earlier run" (its record lists them)
//   unlisted(int), changed(int)      ", 1 that no record lists", ", 1 changed since"
//   ending(Ending)                   "; the run was interrupted", empty for None
//   beingWritten(state), unreadable(state)
// Empty for an empty folder and for images without a record; the run's
// radiographs for a whole series; who writes the folder while it is being
// written; otherwise why the folder is no series.
template <class Words>
auto tellSeriesState(const SeriesState& s) -> decltype(Words::run(s)) {
  using Text = decltype(Words::run(s));
  using Series = SeriesState::Series;
  const auto describe = [&s](Series series, bool ended) {
    const SeriesState::Tally& t = s.tallies[series];
    const bool first = series == SeriesState::Radiographs;
    Text text = first ? Words::ofRun(Words::count(t.ofRun, series), Words::run(s))
                      : Words::ofThatRun(t.ofRun, Words::count(t.expected, series));
    // A run that did not end whole says why it is short.
    if (first && !ended && t.ofRun + t.changed < t.expected) text += Words::expected(t.expected);
    if (t.replaced > 0) text += Words::earlier(t.replaced);
    if (t.others > 0) text += Words::unlisted(t.others);
    if (t.changed > 0) text += Words::changed(t.changed);
    return text;
  };
  switch (s.kind) {
    case SeriesState::Kind::Whole:
      return Words::ofRun(Words::count(s.tallies[SeriesState::Radiographs].ofRun, SeriesState::Radiographs),
                          Words::run(s));
    case SeriesState::Kind::BeingWritten:
      return Words::beingWritten(s);
    case SeriesState::Kind::NotOneRun: {
      if (s.unreadable != SeriesState::Unreadable::Nothing) return Words::unreadable(s);
      const bool ended = s.ending != SeriesState::Ending::None;
      Text text = describe(SeriesState::Radiographs, ended);
      // The references and darks come after the radiographs: those of a run
      // cut short are told by its ending.
      if (s.tallies[SeriesState::Radiographs].whole() || !ended)
        for (const Series series : {SeriesState::References, SeriesState::Darks})
          if (!s.tallies[series].whole()) text += Text(", ") + describe(series, false);
      return text + Words::ending(s.ending);
    }
    case SeriesState::Kind::Empty:
    case SeriesState::Kind::Unrecorded:
      break;
  }
  return Text();
}

// Why a reconstruction does not start on a projections folder that holds no
// series to reconstruct, and what to do that will work: a new run replaces
// its own images and an earlier run's, but keeps images no record lists
// beyond the ones it writes, so those are named, to be deleted.
struct NoSeries {
  std::string folder;
  SeriesState state;  // the folder's state, judged against the set-up
  // Images of the series' names that no record lists: beside a whole series
  // (besideWholeSeries), all of them; otherwise those a new run of the
  // set-up does not write over. How many, and the first few names
  // ("proj_0500.tif", "proj_0004.tif, proj_0005.tif and 3 others").
  int unlisted = 0;
  std::string unlistedNames;
  bool besideWholeSeries = false;
};

// `Words` gives the phrases as static functions returning one text type:
//   unlistedBesideSeries(folder, n, names)
//                 "The projections folder F holds 1 image(s) of the series'
//                  names that the record of its series does not list
//                  (proj_0500.tif), left by an earlier run or copied in.
//                  Delete them, then start the reconstruction again."
//   noWholeSeries(folder, state)  "The projections folder F holds no whole series: <state>."
//   deleteThenRunAgain(names)     " Delete proj_0500.tif, which no record lists and a new run would keep, then run the acquisition again."
//   runAgain()                    " Run the acquisition again."
//   noMemoryToJudge(folder, state)
//                 "There is not enough memory to judge the projections
//                  folder F: its record series.key cannot be read: its 3
//                  lines need 12 MB of memory, <the limit met> leaves the
//                  program 0 B. Free memory or raise that limit, then start
//                  the reconstruction again."
// A folder that could not be judged for want of memory is no reason to run
// the acquisition again: that would only lose its series.
template <class Words>
auto tellNoSeries(const NoSeries& n) -> decltype(Words::runAgain()) {
  if (n.state.unreadable == SeriesState::Unreadable::RecordForMemory) return Words::noMemoryToJudge(n.folder, n.state);
  if (n.besideWholeSeries) return Words::unlistedBesideSeries(n.folder, n.unlisted, n.unlistedNames);
  const auto text = Words::noWholeSeries(n.folder, n.state);
  return n.unlisted > 0 ? text + Words::deleteThenRunAgain(n.unlistedNames) : text + Words::runAgain();
}

// In the console program's words.
std::string seriesStateText(const SeriesState& state);
std::string noSeriesText(const NoSeries& noSeries);

}  // namespace runs
