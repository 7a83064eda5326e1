#pragma once
// The mark of this process's writes: 16 hexadecimal digits drawn at random
// once per process, which no other process's carry. Its temporary names carry
// it ("<name>.<mark>-<counter>.part"), and so do the records a run writes
// ahead and the name file of a folder it holds, so that the run after a
// killed one knows that run's unfinished writes for its own.

#include <string>
#include <string_view>

namespace kvr {

const std::string& temporaryNameMark();

// Whether `text` has the form of such a mark, wherever it is read back (a
// temporary name, a record, a folder's name file).
bool isWriterMark(std::string_view text);

}  // namespace kvr
