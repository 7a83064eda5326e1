#pragma once
// The lines that end a console run: what it wrote, where and how long it
// took, or how far it came before it failed.

#include <cstdint>
#include <string>

// Images saved per series.
struct SeriesCounts {
  std::int64_t projections = 0;
  std::int64_t references = 0;
  std::int64_t darks = 0;

  std::int64_t images() const { return projections + references + darks; }
};

// "180 projections, 4 references and 4 darks"; "1 projection, 1 reference
// and 0 darks".
std::string seriesCountsText(const SeriesCounts& written);

// "12.3 s", "3 min 12 s", "2 h 05 min".
std::string elapsedText(double seconds);

// "Wrote 180 projections, 4 references and 4 darks (188 images, 42 MB) to
// /p/projections in 12.3 s": `bytes` all the files the run wrote, the folder
// quoted by its ends.
std::string runSummary(const SeriesCounts& written, std::uint64_t bytes, const std::string& folder, double seconds);

// "the acquisition into /p/projections stopped after 12 projections, 0
// references and 0 darks (12 images, 3 MB)": what failed, for the line after
// the error itself.
std::string stoppedRunText(const SeriesCounts& written, std::uint64_t bytes, const std::string& folder);

// "Wrote the spectrum files /p/spec_full.dat and /p/spec_components.dat in
// 0.2 s": each file quoted by its ends.
std::string spectrumFilesSummary(const std::string& full, const std::string& components, double seconds);
