#pragma once
// What a new series makes stale, for both programs: the files made from the
// series it replaces (the merged series with the scatter images it was made
// from, the mean flat and dark images, the preprocessed stacks), found by the
// records that list them, and the images of the replaced series that the new
// run will not write again, found by that series' record. Only what a record
// lists is touched, only directly inside a real folder of the project (a
// link is never followed), and the user's own files stay. Images without a
// series record (from before records existed) are left as they are: no
// record tells whose they are.

#include <string>
#include <vector>

class World;

namespace runs {

// The files above for a run of `next` into `projectionsFolder`: those made
// from the series there (in that folder and the project's "tmp" folder, when
// it is a folder and not a link) with their records, then the old series'
// images that `next` does not write again, and with them its record.
std::vector<std::string> staleBeforeANewSeries(const World& next, const std::string& projectionsFolder);

// Removes them; returns those that stay, each with the reason.
std::vector<std::string> removeStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder);

}  // namespace runs
