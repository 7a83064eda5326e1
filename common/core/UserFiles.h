#pragma once
// How far the reader of each kind of file a user names may go, one entry per
// kind: each reader takes its bounds from here, and the table of the readers
// (userFileReaders, sources/src/cmd/UserFileReaders.h) lists them with these
// bounds for the test that gives every reader hostile files.
//
// A bound is generous for any true file of its kind, and small enough that a
// well-formed file at the bound is read in an address space of 512 MB: what
// is built from it (a JSON document, a mesh, a table) costs a few times its
// bytes. Images have no bound of their size on disk: their headers' claims
// are held to what their codecs make of the stored bytes, to the size the
// caller expects and to the memory left, before anything is allocated.

#include "RegularFile.h"

#include <cstdint>
#include <limits>

namespace kvr::bounds {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// JSON of a whole set-up: 5000 parts take a few MB, the MTF curve of a 16 MB
// table at most some 21 MB (its numbers a line at a time, jsontext::write).
// Parsed, its objects and values take at most 256 MB: many small objects (a
// hand-made file) take thirty times their bytes and are refused unparsed.
constexpr TextLimits projectFile{64000000, 16000000, "a project file", 256000000};
// The parts of a sample (components and sub-components), its filters and
// mesh files, each of which costs a few kB in memory and takes some 500 bytes
// of the file written back: far beyond any true sample.
constexpr std::uint64_t projectParts = 50000;
// A few hundred short lines of frequency and value.
constexpr TextLimits mtfTable{16000000, 4000, "an MTF table"};
// A hundred thousand projections take some 40 MB, a line of 16 numbers each.
constexpr TextLimits matrixList{64000000, 64000, "a matrix list"};
// A few hundred bytes of indented JSON: a catalogue entry, or a detector
// part's record in a project's data folder; a detector's entry holds its MTF
// curve, which from a table at its bound takes up to some 21 MB.
constexpr TextLimits catalogueRecord{32000000, 1000000, "a catalogue record", 192000000};
// A few hundred bytes of JSON naming a material's composition.
constexpr TextLimits materialDocument{16000000, 1000000, "a material document", 128000000};
// A catalogue of a few hundred materials, one per line. Each material read
// costs some 500 bytes, 30 times its shortest line.
constexpr TextLimits materialTable{4000000, 64000, "a material table"};
// Symbols, weights and densities of the elements, and their cross sections.
constexpr TextLimits elementTable{16000000, 64000, "an element table"};
constexpr TextLimits crossSectionRecords{64000000, kNone, "a cross-section file"};
// A few hundred lines of a few dozen columns.
constexpr TextLimits spectrumTable{64000000, 1000000, "a spectrum table"};
// What a run wrote of its inputs and outputs: far beyond any run's. Parsed,
// a line takes its entry (some 100 bytes) and its names: a record of many
// short lines takes ten times its bytes and is refused unparsed.
constexpr TextLimits record{std::uint64_t(64) << 20, kNone, "a record", 192000000};
// Binary STL of the most triangles read (100,000,000 of 50 bytes after an
// 84-byte header); ASCII STL by the same count of triangles and by its lines.
// What a mesh costs in memory is held to the memory left before it is taken.
constexpr TextLimits stlMesh{84 + 50 * std::uint64_t(100000000), 64000, "an STL mesh"};
// Image files: held by their claims, not by their size.
constexpr TextLimits image{kNone, kNone, "an image"};
// The values of one TIFF directory's entries as libtiff holds them once it
// has read the directory, which it does whole as it opens it: chiefly the
// offsets and byte counts of its strips or tiles, 8 bytes each. An image of
// 2^31 bytes in the writer's strips of some 8 kB has 262,144 strips, 4 MB of
// them; 64 MB holds 4 million pieces. Less where the memory left is less.
constexpr std::uint64_t tiffDirectoryValues = std::uint64_t(64) << 20;

}  // namespace kvr::bounds
