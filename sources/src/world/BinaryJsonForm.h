#pragma once
// Qt 5's binary JSON form of an object, the bytes that project and set-up
// digests are taken over, written in two passes over the object: one that
// measures every array and object, one that writes the bytes in order.
//
// Qt builds the form by inserting one value at a time into a buffer whose
// table of offsets follows the values: each value moves the whole table, so
// an array of n numbers costs n² / 2 moved words (a table of a million
// samples, hours). Here every value is visited twice, whatever the size.
//
// The bytes are those of QJsonDocument(object).toBinaryData() in Qt 5.15 for
// every object whose form Qt can hold (kQtLargestForm bytes). Qt leaves out
// the values that would take a larger form past that size; here the form is
// written whole, and formFitsQt tells the two cases apart.

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace binaryjson {

// Takes the form's bytes in order, a piece at a time.
using Sink = std::function<void(const char* bytes, std::size_t size)>;

// The largest form Qt 5 writes whole: offsets within it take 27 bits.
constexpr std::uint64_t kQtLargestForm = (std::uint64_t(1) << 27) - 1;

// Writes the form of `object` to `sink`; returns its size in bytes. An empty
// object has an empty form, as in Qt.
std::uint64_t write(const QJsonObject& object, const Sink& sink);

// Whether Qt 5 writes a form of `size` bytes whole.
constexpr bool formFitsQt(std::uint64_t size) { return size <= kQtLargestForm; }

}  // namespace binaryjson
