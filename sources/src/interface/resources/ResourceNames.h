#pragma once
// The list of the program's Qt resources (resource-names.txt), as the tests of
// this folder walk it.

#include <QSize>
#include <QString>
#include <QVector>

namespace kvr::test {

struct ListedResource {
  QString name;     // ":/commonDark/save.svg"
  QSize size;       // rendered pictures only; invalid for files of the folder
  bool grey = false;
  int frames = 0;   // animations only
};

// Reads the list of the source tree; an unreadable list or a malformed line
// throws std::runtime_error naming it.
QVector<ListedResource> listedResources();

// The listed names that end with the suffix (".svg", ".png", ".gif").
QVector<ListedResource> listedResources(const QString& suffix);

}  // namespace kvr::test
