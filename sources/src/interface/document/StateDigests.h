#pragma once
// The digests of each state of the open project's set-up (setup::digestsOf),
// taken once, off the window's thread, when the state is made: at each change
// made, at each step of the undo history (the state's own, kept with it) and
// when a project is opened. Whatever the window asks of a state (is the
// stored series its set-up's, does an undo reach the series' set-up, what
// does an edit make stale) it asks of these: a set-up holding a table of a
// million samples takes a quarter of a second to digest.
//
// One state is digested at a time, on a thread of their own that yields to
// the window's. A change made while another's digests are
// being taken waits for them, and the next change takes its place unless a
// state of the history keeps it: of a burst of edits (a slider dragged) the
// newest is digested, and every state recorded.

#include "world/SetUpLooks.h"
#include "world/World.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>

namespace document {

using DigestsFuture = std::shared_future<setup::SetUpDigests>;

// The digests once they have been taken; null while they are being taken, or
// when none were asked for.
const setup::SetUpDigests* takenDigests(const DigestsFuture& digests);

class StateDigests : public QObject {
  Q_OBJECT

public:
  // What takes a state's digests; tests hold or count it.
  using Take = std::function<setup::SetUpDigests(const World&)>;

  explicit StateDigests(QObject* parent = nullptr);
  // Waits for the digests being taken, which read their own copy alone.
  ~StateDigests() override;

  // The World as a change left it is the current state: its digests are
  // taken next (a change's before it, not begun and kept by no state, is
  // dropped).
  void take(World world);
  // The current state's digests, kept by a state of the history: they are
  // taken whatever changes follow. Invalid when none were asked for.
  DigestsFuture keep();
  // A step of the history: the state's digests, kept with it, are the current ones.
  void adopt(DigestsFuture digests);
  // The World was replaced without a change (a project opened, a new one):
  // nothing is current until the next take.
  void forget();
  // Digests are current: being taken, or taken.
  bool asked() const { return current_.valid(); }
  // The current state's digests; null while they are being taken or none were asked for.
  const setup::SetUpDigests* current() const { return takenDigests(current_); }
  // Digests are being taken or wait to be.
  bool busy() const { return running_ || !waiting_.empty(); }
  // Which state is the current one: each take, adopt and forget moves it on.
  // What was learned of a state (a verdict awaited from its digests) holds
  // while this is still the number it was learned at.
  std::uint64_t state() const { return state_; }
  void setTake(Take take) { take_ = std::move(take); }

signals:
  // The digests of a state were taken: the current one's, or those a state
  // of the history keeps.
  void taken();

private:
  struct Job;
  void startNext();
  void finishRunning();
  // Drops the waiting digests no state keeps: none of them is current any more.
  void dropUnkept();

  Take take_ = setup::digestsOf;
  std::uint64_t state_ = 0;
  DigestsFuture current_;
  // The job of the current digests while it is not done: keep() marks it.
  std::shared_ptr<Job> currentJob_;
  std::deque<std::shared_ptr<Job>> waiting_;
  std::shared_ptr<Job> running_;
  // The digests' own thread, below the window's in priority.
  QThreadPool pool_;
  QFutureWatcher<void> watcher_;
};

}  // namespace document
