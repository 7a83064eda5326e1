#pragma once
// Order of autosave copies (".autosave_" + date and time + project extension)
// by the date and time in their names, oldest first.

#include <string>

// True when the first name's date and time are earlier: the numbers between
// "save_" and the last "." compare field by field, as numbers. A strict weak
// order over autosave names, for std::sort.
bool compareAutosaveFileNames(const std::string& first, const std::string& second);
