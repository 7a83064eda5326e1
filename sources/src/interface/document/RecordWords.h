#pragma once
// The words of the records in the user's language: why a made file is not
// current (kvr::checkRecord, kvr::readRecord) and which projection series a
// run offers (runs::ProjectionSeries::description, which a reconstruction's
// record keeps as it was said then). Those texts are English, as the console
// and the log say them; each known form is translated here piece by piece,
// its file names and numbers kept as they are. A text of no known form (a
// later version's record) is shown as it stands.

#include <QCoreApplication>
#include <QString>

#include <string>

class RecordWords {
  Q_DECLARE_TR_FUNCTIONS(RecordWords)

public:
  // "made from other radiographs: proj_0003.tif has changed".
  static QString reason(const std::string& english);
  // "Projections without scatter: scatter merge made from other radiographs: ...".
  static QString series(const std::string& english);
  // What follows a record's name when it cannot be read ("is a named pipe
  // (FIFO), not a regular file", "cannot be read").
  static QString unread(const std::string& english);
  // A kind of input a record names ("radiographs", "reference images").
  static QString inputKind(const std::string& english);
};
