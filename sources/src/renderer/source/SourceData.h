#pragma once
// Tabulated source spectra: one text file of the resources folder's
// "spectrums" folder per source, one column per setting of the beamline gap.
//
// File format: a header line "energy" followed by the column parameters
// (gaps), then one data line per energy (eV) with one value per column, in
// photons per m2 and per s in the energy sample at the detector, per mA of
// storage-ring current.

#include <cstddef>
#include <string>
#include <vector>

struct SourceData {
  std::vector<float> gaps;      // column parameters, file order
  std::vector<float> energies;  // eV, file order
  // Row after row: the value of energy i and gap j at i * gaps.size() + j.
  // One list for the table: a list per row took some 56 bytes a row besides
  // its values, five times what a table of one column holds.
  std::vector<float> values;

  float value(std::size_t energy, std::size_t gap) const { return values[energy * gaps.size() + gap]; }

  // Fills an empty record from "<resourcesDir>/spectrums/<name>", holding
  // the file's text and the numbers read from it, each list reserved once.
  // Throws std::invalid_argument on a missing or malformed file, and on one
  // whose numbers need more memory than is left.
  void load(const std::string& name, const std::string& resourcesDir);
};

// The process-wide cached record of a spectra file, loaded on first request.
// A failed load leaves no entry behind, so a later request reads the file again
// and reports the same error. The record stays valid until the process ends.
const SourceData* getSourceData(const std::string& name, const std::string& resourcesDir);

// Largest / smallest column parameter of a spectra file (the first of equal
// extremes). Throws std::invalid_argument when the file has no column parameter.
float getMaxGap(const std::string& name, const std::string& resourcesDir);
float getMinGap(const std::string& name, const std::string& resourcesDir);

// Names that come from a project file are used as file names only: throws
// std::invalid_argument "<operation>: <what> \"<name>\" ..." for an empty name,
// ".", or one holding a path separator or "..".
void requirePlainFileName(const std::string& operation, const std::string& what, const std::string& name);
