#pragma once
// The writers of one record take turns, threads of one program and the
// desktop and console programs alike: a run writing its record, the check
// that writes a copied record again with its files' new identities, a
// removal. Each holds flock(2) on the file standing at the record's name,
// found still standing there once locked, and on the file it puts there,
// until its write is over: a writer that waited finds the file the last one
// put there and locks that one. So a check never puts back an older record
// over the one a run has just written, and a run never finds its new record
// replaced before it has looked. Where no record stands, or the file system
// takes no such lock (a network one locks only files open for writing),
// writes go without turns.

#include <boost/filesystem/path.hpp>

#include <vector>

namespace kvr {

class RecordTurn {
public:
  enum class Wait { yes, no };
  // Takes the turn on the record at `record`: waits for the writer that has
  // it (at most 10 s: a holder stopped for longer, by a debugger or SIGSTOP,
  // is not waited for without end), or with Wait::no gives up at once.
  RecordTurn(const boost::filesystem::path& record, Wait wait);
  ~RecordTurn();
  RecordTurn(const RecordTurn&) = delete;
  RecordTurn& operator=(const RecordTurn&) = delete;

  // False when another writer had the turn and Wait::no was asked.
  bool taken() const { return taken_; }
  // The file made to take the record's name (its descriptor) is locked from
  // its making, so that no other writer's turn on it comes before this one
  // ends.
  void holdMade(int fd);

private:
  std::vector<int> held_;
  bool taken_ = true;
};

}  // namespace kvr
