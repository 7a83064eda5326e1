/*
 * Gives the console program's English phrases to the templates tellSeriesState and tellNoSeries,
 * which decide what is said and in which order. The two functions at the end instantiate them with
 * the phrase set, whose static functions share no state and return std::string, so that is the
 * text type. Phrases that continue a sentence bring their own leading space or punctuation,
 * because the templates join them as they come.
 */
#include "runs/SeriesText.h"

#include "common/core/UserMessage.h"

namespace runs {

namespace {

struct English {
  static std::string count(int n, SeriesState::Series series) {
    // Indexed by the Series value, so the rows must keep that enum's order; only 1 takes the
    // singular, 0 reads "0 dark images".
    static const char* const words[][2] = {
        {"radiograph", "radiographs"}, {"reference image", "reference images"}, {"dark image", "dark images"}};
    return std::to_string(n) + " " + words[series][n == 1 ? 0 : 1];
  }
  static std::string run(const SeriesState& s) {
    const std::string source = s.source.empty()     ? "an unknown source"
                               : s.sourceIsSpectrum ? "the spectrum " + s.source
                                                    : s.source;
    return "the run of " + s.started + " at " + source;
  }
  static std::string ofRun(const std::string& count, const std::string& run) { return count + " of " + run; }
  // The noun follows the number expected, already worded in `count`: 0 written of 1 expected gives
  // "0 of 1 dark image of that run".
  static std::string ofThatRun(int n, const std::string& count) {
    return std::to_string(n) + " of " + count + " of that run";
  }
  static std::string expected(int n) { return " (" + std::to_string(n) + " expected)"; }
  static std::string earlier(int n) { return ", " + std::to_string(n) + " of an earlier run"; }
  static std::string unlisted(int n) { return ", " + std::to_string(n) + " that no record lists"; }
  static std::string changed(int n) { return ", " + std::to_string(n) + " changed since"; }
  static std::string ending(SeriesState::Ending ending) {
    switch (ending) {
      case SeriesState::Ending::Interrupted:
        return "; the run was interrupted";
      case SeriesState::Ending::Failed:
        return "; the run failed";
      case SeriesState::Ending::NotFinished:
        return "; the run did not finish (its program was ended)";
      case SeriesState::Ending::None:
        break;
    }
    // Empty for None, so the caller can append the ending without testing it.
    return {};
  }
  static std::string beingWritten(const SeriesState& s) {
    // A negative imagesSoFar leaves the number out; 0 is still told.
    return "being written by " + s.holder +
           (s.imagesSoFar >= 0 ? ", " + std::to_string(s.imagesSoFar) + " images so far" : "");
  }
  static std::string unlistedBesideSeries(const std::string& folder, int n, const std::string& names) {
    return "The projections folder " + kvr::excerpt(folder) + " holds " + std::to_string(n) +
           " image(s) of the series' names that the record of its series does not list (" + names +
           "), left by an earlier run or copied in. Delete them, then start the reconstruction again.";
  }
  static std::string noWholeSeries(const std::string& folder, const SeriesState& s) {
    return "The projections folder " + kvr::excerpt(folder) + " holds no whole series: " + tellSeriesState<English>(s) +
           ".";
  }
  static std::string deleteThenRunAgain(const std::string& names) {
    return " Delete " + names + ", which no record lists and a new run would keep, then run the acquisition again.";
  }
  static std::string runAgain() { return " Run the acquisition again."; }
  // Reached only for RecordForMemory, so unreadable() words the record here, not the folder.
  static std::string noMemoryToJudge(const std::string& folder, const SeriesState& s) {
    return "There is not enough memory to judge the projections folder " + kvr::excerpt(folder) + ": " + unreadable(s) +
           ". Free memory or raise that limit, then start the reconstruction again.";
  }
  static std::string unreadable(const SeriesState& s) {
    if (s.unreadable == SeriesState::Unreadable::Folder)
      return "the projections folder " + kvr::excerpt(s.unreadablePath) + " cannot be read: " + s.unreadableWhy;
    // Here unreadableWhy must bring its own verb ("cannot be read: ..."), while for a folder it is
    // only the reason after the colon.
    return "its record " + kvr::excerpt(s.unreadablePath) + " " + s.unreadableWhy;
  }
};

}  // namespace

std::string seriesStateText(const SeriesState& state) { return tellSeriesState<English>(state); }

std::string noSeriesText(const NoSeries& noSeries) { return tellNoSeries<English>(noSeries); }

}  // namespace runs
