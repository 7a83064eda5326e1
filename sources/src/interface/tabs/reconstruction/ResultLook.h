#pragma once
// How a reconstructed volume or slice is shown: at the voxel size its record
// says it was made with, not at the one the pages show now, and with words
// naming the settings that differ (the pages may have changed since, or the
// console program may have written it from the saved file). A result whose
// record names no settings (none at all, or one of an earlier version) takes
// the pages' voxel size, and says so unless an earlier record's digest tells
// that its settings are the pages'.

#include <QCoreApplication>
#include <QString>
#include <string>

class World;

// What a result's record says of the settings it was reconstructed with.
struct RecordedSettings {
  // setup::reconstructionDigest of them; empty when the record does not say.
  std::string digest;
  // setup::reconstructionSettings: the same by name; empty in a record of an
  // earlier version.
  std::string byName;
  // The record has been looked for (recordedSettings): until then nothing is
  // known, not even that there is none.
  bool lookedFor = false;
};

// Read from the record beside `resultFile` (regular files only, never
// waiting); empty, but looked for, when there is none or it cannot be read.
// Never throws.
RecordedSettings recordedSettings(const std::string& resultFile);

struct ResultLook {
  // Metres per pixel of the shown slice's axes.
  double pixelSizeX = 0.0;
  double pixelSizeY = 0.0;
  // One sentence naming each setting that differs, its value then and the
  // one shown; empty when none differs or nothing tells.
  QString otherSettings;
};

class ResultLookWords {
  Q_DECLARE_TR_FUNCTIONS(ResultLook)
};

ResultLook resultLook(const RecordedSettings& recorded, const World& pages);
