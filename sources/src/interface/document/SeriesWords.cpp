/*
 * Supplies the translated phrases from which the runs templates build a sentence about a
 * projections folder. The class is handed to tellSeriesState and tellNoSeries as a type, and they
 * call its static functions, so the choice of phrases stays with the templates and only the
 * wording is here. Standard strings are turned into QString on the way, and paths pass through
 * kvr::excerpt first. Two of the refusals embed a state's description, through of or unreadable.
 */
#include "interface/document/SeriesWords.h"
#include "interface/document/RecordWords.h"

#include "common/core/UserMessage.h"
#include "runs/SeriesText.h"

// The source texts are the console's words: a program without a catalogue
// says what the console says.

QString SeriesWords::of(const SeriesState& state) { return runs::tellSeriesState<SeriesWords>(state); }

QString SeriesWords::noSeries(const runs::NoSeries& why) { return runs::tellNoSeries<SeriesWords>(why); }

// Singular and plural are separate source texts, each translated by itself. Only 1 takes the
// singular, so 0 gives "0 radiographs".
QString SeriesWords::count(int n, SeriesState::Series series) {
  switch (series) {
    case SeriesState::Radiographs:
      return (n == 1 ? tr("%1 radiograph") : tr("%1 radiographs")).arg(n);
    case SeriesState::References:
      return (n == 1 ? tr("%1 reference image") : tr("%1 reference images")).arg(n);
    case SeriesState::Darks:
      // Leaves the switch for the return below it, so that the function returns a value on every
      // path.
      break;
  }
  return (n == 1 ? tr("%1 dark image") : tr("%1 dark images")).arg(n);
}

QString SeriesWords::run(const SeriesState& s) {
  const QString started = QString::fromStdString(s.started), source = QString::fromStdString(s.source);
  // Tested before the spectrum flag, so an empty source is told as unknown whatever the flag says.
  if (s.source.empty()) return tr("the run of %1 at an unknown source").arg(started);
  if (s.sourceIsSpectrum) return tr("the run of %1 at the spectrum %2").arg(started, source);
  // Passing both strings to one arg call fills them in a single pass: a "%1" or "%2" inside the
  // source's name is left as it is.
  return tr("the run of %1 at %2").arg(started, source);
}

QString SeriesWords::ofRun(const QString& count, const QString& run) { return tr("%1 of %2").arg(count, run); }

QString SeriesWords::ofThatRun(int n, const QString& count) {
  // The number is made a string so that both values fit the arg overload taking strings. With 1
  // and "2 reference images" it says "1 of 2 reference images of that run".
  return tr("%1 of %2 of that run").arg(QString::number(n), count);
}

// This phrase and those below carry their own leading space, comma or semicolon, as they are
// appended to a text already begun; a translation has to keep it.
QString SeriesWords::expected(int n) { return tr(" (%1 expected)").arg(n); }

QString SeriesWords::earlier(int n) { return tr(", %1 of an earlier run").arg(n); }

// Whose they are is not known: copied in, left by an earlier version or another program.
QString SeriesWords::unlisted(int n) { return tr(", %1 that no record lists").arg(n); }

QString SeriesWords::changed(int n) { return tr(", %1 changed since").arg(n); }

QString SeriesWords::ending(SeriesState::Ending ending) {
  switch (ending) {
    case SeriesState::Ending::Interrupted:
      return tr("; the run was interrupted");
    case SeriesState::Ending::Failed:
      return tr("; the run failed");
    case SeriesState::Ending::NotFinished:
      return tr("; the run did not finish (its program was ended)");
    case SeriesState::Ending::None:
      break;
  }
  // An empty string, so a run with no special ending adds nothing to the sentence.
  return {};
}

QString SeriesWords::beingWritten(const SeriesState& s) {
  const QString by = tr("being written by %1").arg(QString::fromStdString(s.holder));
  // A negative count leaves the number out, while 0 is still told as "0 images so far".
  return s.imagesSoFar < 0 ? by : by + tr(", %1 images so far").arg(s.imagesSoFar);
}

QString SeriesWords::unreadable(const SeriesState& s) {
  const QString path = QString::fromStdString(kvr::excerpt(s.unreadablePath)),
                why = QString::fromStdString(s.unreadableWhy);
  if (s.unreadable == SeriesState::Unreadable::Folder)
    return tr("the projections folder %1 cannot be read: %2").arg(path, why);
  // RecordWords::unread gets the reason as the untranslated standard string, unlike the folder's
  // case, which quotes it as it is.
  return tr("its record %1 %2").arg(path, RecordWords::unread(s.unreadableWhy));
}

QString SeriesWords::unlistedBesideSeries(const std::string& folder, int n, const std::string& names) {
  return tr("The projections folder %1 holds %2 image(s) of the series' names that the record of its series does "
            "not list (%3), left by an earlier run or copied in. Delete them, then start the reconstruction again.")
      .arg(QString::fromStdString(kvr::excerpt(folder)))
      .arg(n)
      .arg(QString::fromStdString(names));
}

QString SeriesWords::noWholeSeries(const std::string& folder, const SeriesState& s) {
  // The state's description ends up inside this sentence, so it must bring no full stop of its
  // own.
  return tr("The projections folder %1 holds no whole series: %2.")
      .arg(QString::fromStdString(kvr::excerpt(folder)), of(s));
}

// Where the desktop program runs a simulation again: its Projections tab.
QString SeriesWords::deleteThenRunAgain(const std::string& names) {
  // Begins with a space because it follows another sentence, as runAgain does.
  return tr(" Delete %1, which no record lists and a new run would keep, then run the simulation again in the "
            "Projections tab.")
      .arg(QString::fromStdString(names));
}

// Not the run's fault: the program had too little memory left to read its record.
QString SeriesWords::noMemoryToJudge(const std::string& folder, const SeriesState& s) {
  // Takes its middle part from unreadable, so the state has to be one whose unreadable fields are
  // filled in.
  return tr("There is not enough memory to judge the projections folder %1: %2. Free memory or raise that limit, then "
            "start the reconstruction again.")
      .arg(QString::fromStdString(kvr::excerpt(folder)), unreadable(s));
}

QString SeriesWords::runAgain() { return tr(" Please run the simulation again in the Projections tab."); }
