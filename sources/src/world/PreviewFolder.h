#pragma once
// Where the previews of a project are written. A project opened read-only (an
// installed example, a colleague's folder, a read-only mount) is still
// previewed: its previews go to a folder of the user's cache named after the
// project's path, so that every preview does not end in a refused write. The
// project folder is asked each time: a folder made writable again takes its
// previews back.

#include <optional>
#include <string>

// Whether `folder` exists and takes no new file from this user (its mode, a
// read-only mount, an immutable flag). A folder that does not exist is not
// read-only: what is written there fails with its own reason.
bool isReadOnlyFolder(const std::string& folder);

// The folder of the user's cache that stands in for a read-only project
// folder: "<cache>/previews/<folder name>-<16 hexadecimal digits of the
// SHA-256 of its absolute path>", one per project folder.
std::string previewCacheFolder(const std::string& projectDirectory);

// The project folder, unless it is read-only: then its cache folder, made
// when missing; none when that cannot be written either. Either case is
// logged once per project folder and program run.
std::optional<std::string> previewFolder(const std::string& projectDirectory);

// Where the project's previews are now, making no folder and logging
// nothing: the project folder, or, when it is read-only, the cache folder
// that stands in for it once that exists (what previewFolder would write to).
// What a removal of previews looks in.
std::string previewsNowIn(const std::string& projectDirectory);
