#pragma once
// Helpers of the project file shared by its reader and writer.

#include <QJsonObject>
#include <QString>

#include <boost/filesystem/path.hpp>

#include <string>

// The target relative to the project directory, or an empty path when the
// target does not lie inside it (compared lexically, element by element).
boost::filesystem::path makeRelativePath(const std::string& projectDirectory, const std::string& target);

// Lowercase hexadecimal SHA-256 of the Qt 5 binary JSON form of the object
// (binaryjson::write), in time in proportion to the object's size.
QString projectHash(const QJsonObject& object);

// The whole text of the project file at `path`, opened without waiting (a
// regular file only); throws kvr::FileRefused for a file that cannot be read
// or is beyond what any project file holds (a file of another kind picked by
// mistake, a sparse file of a gigabyte).
std::string readProjectText(const std::string& path);
