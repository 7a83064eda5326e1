#pragma once
// What a user's machine may put at the name of a file a program is about to
// write into a project's folder, for the writers' tests: links that lead
// out of the folder, to a device or nowhere, and what is no regular file.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kvr::test {

struct AtAName {
  const char* name;  // for a test's name: "LinkToAFileOutside"
  // Puts it at `at`; a link's target goes into `outside`, a folder apart
  // from the one written into.
  std::function<void(const boost::filesystem::path& at, const boost::filesystem::path& outside)> plant;
  bool link;         // a link, which a result's writer replaces and a writer in place refuses
  const char* said;  // what a refusal of it says after the path (the words of kvr::notARegularFile)
};

// A link to a file outside, to /dev/zero, one that leads nowhere; a named
// pipe, a socket, a folder. Never a link to /dev/null: a regression that wrote
// through it as root would change the device for everyone on the machine.
const std::vector<AtAName>& thingsAtAName();

// What stands at `at`, what a link there leads to, and the content of a
// file it leads to or of the file outside a dangling link was meant to
// make: equal before and after a write means the writer changed none of it.
std::string standing(const boost::filesystem::path& at);

// What stands at a name and where a link there leads, taken before a write,
// to be told apart afterwards.
class WhatStands {
public:
  explicit WhatStands(boost::filesystem::path at);
  // Nothing changed at the name, nor where a link there leads.
  bool unchanged() const { return standing(at_) == atTheName_; }
  // Where a link at the name led is as it was, whatever stands at the name
  // now (a result's writer replaces the link); true when there was no link.
  bool whereTheLinkLedUnchanged() const;

private:
  boost::filesystem::path at_;
  std::string atTheName_;
  boost::filesystem::path target_;
  std::string atTheTarget_;
};

// A row as a failing test names it.
void PrintTo(const AtAName& row, std::ostream* os);

}  // namespace kvr::test
