#pragma once
// SI-prefix texts and histograms. No shared state: safe on any thread.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// "1.5 k", "6.5 µ", "1000 " ... (digits after the point of the prefix's unit,
// trailing zeros removed). Centi is used for the decade -1 unless noCenti.
QString toStringWithSIPrefix(double value, int digits = 3, bool noCenti = false);
// A size in bytes as "1.5 GB", "512 kB", ... (one digit after the point).
QString bytesText(double bytes);

// Reads a text made by toStringWithSIPrefix back ("  2.5 G " -> 2.5e9). The last
// character is taken as a prefix when it is one (case-sensitive; micro as "µ",
// "μ" or "u"). *ok tells whether the number part could be read; 0 otherwise.
double fromStringWithSIPrefix(const QString& text, bool* ok = nullptr);

// Bin edges (nBins + 1) and counts of the samples in [low, high), bins half open.
// Empty vectors when high <= low + FLT_EPSILON.
std::pair<std::vector<float>, std::vector<uint64_t>> computeHistogram(const float* data, size_t count,
                                                                      unsigned nBins, float low, float high);
