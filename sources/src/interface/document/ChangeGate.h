#pragma once
// Whether a change of the open project may go: the one place that decides.
// Every change of the open project takes one road, the project document's:
// the edit is tried on a copy (propose), the two states are compared by what
// each result is computed from (StateDifference), and only a change of what
// stored results were computed from comes to the gate, with what the document
// found stored by the results' records. The editors, the tree, the 3-D view,
// the settings dialogs and undo/redo all hand their edits to that road
// (through the bus's WorldAccessor::change, or the document itself); none
// asks on its own.
//
//  - A change that would make stale what running work reads or writes is
//    refused, with the reason for the status bar.
//  - Otherwise the results the change would delete, as the document found
//    them by their records (document::staleAfter: only those that match the
//    set-up now and would not after). None: the change goes.
//  - Some: one question. Its answer holds for the rest of the gesture that
//    asked (a drag until a button is pressed or released, a run of wheel
//    notches or key repeats until half a second passes without one) and for
//    no other gesture.

#include "interface/document/StateDifference.h"
#include "interface/bus/WorldAccessor.h"
#include "world/World.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace document {

// What runs on the project's folders now.
enum class Work { None, Run, Reconstruction };

// Why a change guarded so cannot go while that work runs; empty when it can.
QString refusalReason(WorldAccessor::Guarded guarded, Work running);

// Another process's run that holds a folder's lock: its name as the lock
// file gives it; none when no other process holds the folder.
using LockHolder = std::function<std::optional<std::string>(const std::string& folder)>;
std::optional<std::string> otherProcessHolder(const std::string& folder);

// Why a change guarded so cannot go while another process holds one of the
// folders it would delete from (a console run writing the projections);
// empty when it can.
QString lockedFolderReason(WorldAccessor::Guarded guarded, const World& world, const LockHolder& holderOf);

class ChangeGate {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Ask = std::function<bool(const WorldAccessor::StoredResults&)>;
  // How long a run of wheel notches or key repeats may pause and still be one gesture.
  static constexpr std::chrono::milliseconds kGesturePause{500};

  enum class Verdict { Go, Refused, Declined };
  struct Outcome {
    Verdict verdict = Verdict::Go;
    QString reason;      // Refused: why
    bool asked = false;  // the question was shown for this change
    bool go() const { return verdict == Verdict::Go; }
  };

  explicit ChangeGate(Clock clock, Ask ask = &WorldAccessor::askToDelete, LockHolder holderOf = &otherProcessHolder);

  // A change of the open project's `world` that makes stale what `guarded`
  // names (several kinds at once: one question for all of them), `found`
  // the stored results it would delete, as the document found them by their
  // records. A World of no open project has nothing stored that a change
  // could delete.
  Outcome admit(const std::vector<WorldAccessor::Guarded>& guarded, const World& world, Work running,
                const WorldAccessor::StoredResults& found);
  // The gesture ended: the next change asks again.
  void endGesture() { answer_.reset(); }
  void setAsk(Ask ask) { ask_ = std::move(ask); }

private:
  Clock clock_;
  Ask ask_;
  LockHolder holderOf_;
  std::optional<bool> answer_;
  std::chrono::steady_clock::time_point lastUse_{};
};

// What a change that makes this difference deletes, asked in one question.
std::vector<WorldAccessor::Guarded> guardsOf(const StateDifference& d);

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
// `world` lends its names to the comparisons (differenceLendingNames) and is as it was after.
Proposal propose(World& world, const WorldAccessor::Edit& edit, bool derive = true);
// The proposed change made to the World itself, in place, so that whatever
// points into it stays valid: the edit again, then what it derives.
void make(World& world, const WorldAccessor::Edit& edit, const Proposal& proposal);

}  // namespace document
