#pragma once
// Whether a change of the open project may go: the one place that decides.
// Every change of a World takes one road (changeWorld): the edit is tried on
// a copy, the two states are compared by what each result is computed from
// (StateDifference), and only a change of what stored results were computed
// from comes to the gate. The editors, the tree, the 3-D view, the settings
// dialogs and undo/redo all hand their edits to that road (through the bus's
// WorldAccessor::change, or the project document, which owns the gate and
// tells it what runs); none asks on its own.
//
//  - A change that would make stale what running work reads or writes is
//    refused, with the reason for the status bar.
//  - Otherwise the folders are looked at now, on disk as they are (another
//    program may have written them since the project was opened), for the
//    results the change would delete: the open project's document finds
//    them by their records (document::staleAfter), only those that match the
//    set-up now and would not after. None: the change goes.
//  - Some: one question. Its answer holds for the rest of the gesture that
//    asked (a drag until a button is pressed or released, a run of wheel
//    notches or key repeats until half a second passes without one) and for
//    no other gesture.

#include "interface/bus/StateDifference.h"
#include "interface/bus/WorldAccessor.h"
#include "world/World.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gate {

// What runs on the project's folders now.
enum class Work { None, Run, Reconstruction };

using Guarded = WorldAccessor::Guarded;

// The results that a change guarded so would delete and that are stored now.
WorldAccessor::StoredResults storedResults(const World& world, Guarded guarded);

// Why a change guarded so cannot go while that work runs; empty when it can.
QString refusalReason(Guarded guarded, Work running);

// Another process's run that holds a folder's lock: its name as the lock
// file gives it; none when no other process holds the folder.
using LockHolder = std::function<std::optional<std::string>(const std::string& folder)>;
std::optional<std::string> otherProcessHolder(const std::string& folder);

// Why a change guarded so cannot go while another process holds one of the
// folders it would delete from (a console run writing the projections);
// empty when it can.
QString lockedFolderReason(Guarded guarded, const World& world, const LockHolder& holderOf);

class ChangeGate {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Ask = std::function<bool(const WorldAccessor::StoredResults&)>;
  // What the folders hold that a change guarded so would delete.
  using Look = std::function<WorldAccessor::StoredResults(const World&, Guarded)>;
  // How long a run of wheel notches or key repeats may pause and still be one gesture.
  static constexpr std::chrono::milliseconds kGesturePause{500};

  enum class Verdict { Go, Refused, Declined };
  struct Outcome {
    Verdict verdict = Verdict::Go;
    QString reason;      // Refused: why
    bool asked = false;  // the question was shown for this change
    bool go() const { return verdict == Verdict::Go; }
  };

  explicit ChangeGate(Clock clock, Ask ask = &WorldAccessor::askToDelete, Look look = &storedResults,
                      LockHolder holderOf = &otherProcessHolder);

  // A change of `world` (the open project's, or a dialog's copy of it) that
  // deletes what `guarded` names. A World of no open project has nothing
  // stored that a change could delete.
  Outcome admit(Guarded guarded, const World& world, Work running);
  // The same for a change that deletes several kinds at once (undo, redo):
  // one question for all of them.
  Outcome admit(const std::vector<Guarded>& guarded, const World& world, Work running);
  // The same, the stored results that the change would delete found by the
  // caller (the document, from the records of the results).
  Outcome admit(const std::vector<Guarded>& guarded, const World& world, Work running, const WorldAccessor::StoredResults& found);
  // The gesture ended: the next change asks again.
  void endGesture() { answer_.reset(); }
  void setAsk(Ask ask) { ask_ = std::move(ask); }

private:
  // Refused while running work or another process's run would be made
  // stale; else the answer of the gesture under way, if given; else
  // `look` is asked what would go, and the user when something would.
  Outcome decide(const std::vector<Guarded>& guarded, const World& world, Work running,
                 const std::function<WorldAccessor::StoredResults()>& look);

  Clock clock_;
  Ask ask_;
  Look look_;
  LockHolder holderOf_;
  std::optional<bool> answer_;
  std::chrono::steady_clock::time_point lastUse_{};
};

// What a change that makes this difference deletes, asked in one question.
std::vector<Guarded> guardsOf(const StateDifference& d);

using Edit = WorldAccessor::Edit;
using Applied = WorldAccessor::Applied;

// Values of the set-up that follow its radiographs' physics: the automatic
// reconstruction geometry and the automatic scatter blur.
void deriveFromRadiographs(World& world);

// The edit tried on a copy of a World: what it changes, the values derived
// from the radiographs included when it changes those (and `derive` allows).
struct Proposal {
  StateDifference difference;
  bool derive = false;
  // The World as the change would leave it.
  World after;
};
Proposal propose(const World& world, const Edit& edit, bool derive = true);
// The proposed change made to the World itself, in place, so that whatever
// points into it stays valid: the edit again, then what it derives.
void make(World& world, const Edit& edit, const Proposal& proposal);

// One change of a World: nothing when the edit changes nothing; otherwise the
// gate's verdict when it makes stored results stale, then the edit.
struct Changed {
  Applied applied = Applied::Unchanged;
  StateDifference difference;
  ChangeGate::Outcome admitted;  // why a refusal, and whether the question was shown
};
Changed changeWorld(World& world, const Edit& edit, ChangeGate& gate, Work running, bool derive = true);

}  // namespace gate
