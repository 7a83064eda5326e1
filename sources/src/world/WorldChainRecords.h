#pragma once
// Reading a detector-chain record from a JSON file of the project's data folder.

#include <boost/filesystem/path.hpp>

// Reads the file's object into the record in place. True when the file existed,
// opened and read without a file error (an unparsable file counts as read and
// leaves the record as it was).
template <class T>
bool loadObjectFromJsonFile(const boost::filesystem::path& file, T& record);
