#pragma once
// The state of a projections folder in the user's language: the console's
// English words (runs::seriesStateText), each translated, told in the order
// runs::tellSeriesState says them, so that a French sentence says it in French.

#include "world/SeriesState.h"

#include <QCoreApplication>
#include <QString>

#include <string>

namespace runs {
struct NoSeries;
}

class SeriesWords {
  Q_DECLARE_TR_FUNCTIONS(SeriesWords)

public:
  static QString of(const SeriesState& state);
  // Why a reconstruction does not start on the folder, and what to do that
  // will work (runs::tellNoSeries): the console's words but for where the
  // simulation is run again.
  static QString noSeries(const runs::NoSeries& why);

  // The phrases runs::tellSeriesState asks for.
  static QString count(int n, SeriesState::Series series);
  static QString run(const SeriesState& s);
  static QString ofRun(const QString& count, const QString& run);
  static QString ofThatRun(int n, const QString& count);
  static QString expected(int n);
  static QString earlier(int n);
  static QString unlisted(int n);
  static QString changed(int n);
  static QString ending(SeriesState::Ending ending);
  static QString beingWritten(const SeriesState& s);
  static QString unreadable(const SeriesState& s);
  // The phrases runs::tellNoSeries asks for.
  static QString unlistedBesideSeries(const std::string& folder, int n, const std::string& names);
  static QString noWholeSeries(const std::string& folder, const SeriesState& s);
  static QString deleteThenRunAgain(const std::string& names);
  static QString runAgain();
  static QString noMemoryToJudge(const std::string& folder, const SeriesState& s);
};
