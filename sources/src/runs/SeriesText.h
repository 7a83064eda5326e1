#pragma once
// The state of a projections folder told to the user: which counts are said,
// in which order and when, once for every language; each program gives its
// words (the console's English here, "315 radiographs of the run of 14:02 at
// 80 kV, 405 of an earlier run; the run was interrupted"; the desktop
// program's in the user's language).

#include "world/SeriesState.h"

#include <string>

namespace runs {

// `Words` gives the phrases as static functions returning one text type:
//   count(int, Series)               "4 radiographs"
//   run(state)                       "the run of 14:02 at 80 kV"
//   ofRun(count, run)                "4 radiographs of the run of 14:02 at 80 kV"
//   ofThatRun(int, count)            "0 of 1 dark image of that run"
//   expected(int), earlier(int), changed(int)
//                                    " (4 expected)", ", 2 of an earlier run", ", 1 changed since"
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
    if (t.others > 0) text += Words::earlier(t.others);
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

// In the console program's words.
std::string seriesStateText(const SeriesState& state);

}  // namespace runs
