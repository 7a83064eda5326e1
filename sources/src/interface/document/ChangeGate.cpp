#include "interface/document/ChangeGate.h"

#include "common/core/FolderLock.h"
#include "world/ResultFiles.h"
#include "common/core/UserMessage.h"

#include <QCoreApplication>


namespace document {

QString refusalReason(WorldAccessor::Guarded guarded, Work running) {
  switch (running) {
    case Work::None:
      return {};
    case Work::Run:
      // A run deletes the reconstructions when it starts and writes none.
      if (guarded == WorldAccessor::Guarded::Reconstructions) return {};
      return QCoreApplication::translate("ChangeGate",
                                         "This change is refused while the simulation runs: it would make the "
                                         "images being computed stale. Stop the simulation first.");
    case Work::Reconstruction:
      return QCoreApplication::translate("ChangeGate",
                                         "This change is refused while the reconstruction runs: it would make the "
                                         "volume being computed stale. Stop the reconstruction first.");
  }
  return {};
}

std::optional<std::string> otherProcessHolder(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  const std::optional<kvr::FolderLock::Holder> holder = kvr::FolderLock::holder(folder);
  // This program's own runs are the run state's to refuse.
  if (!holder || holder->isThisProcess()) return std::nullopt;
  return holder->text();
}

QString lockedFolderReason(WorldAccessor::Guarded guarded, const World& world, const LockHolder& holderOf) {
  std::vector<ResultKind> kinds{ResultKind::Reconstructions, ResultKind::Temporary};
  if (guarded != WorldAccessor::Guarded::Reconstructions) kinds.push_back(ResultKind::Projections);
  for (const ResultKind kind : kinds) {
    const std::string folder = resultFolder(world, kind);
    const std::optional<std::string> holder = holderOf(folder);
    if (!holder) continue;
    return QCoreApplication::translate("ChangeGate",
                                       "This change is refused while another run writes into %1 (%2): it would "
                                       "delete that run's images. Wait for that run to end.")
        .arg(QString::fromStdString(kvr::excerpt(folder)), QString::fromStdString(*holder));
  }
  return {};
}

ChangeGate::ChangeGate(Clock clock, Ask ask, LockHolder holderOf)
    : clock_(std::move(clock)), ask_(std::move(ask)), holderOf_(std::move(holderOf)) {}

// Refused while running work or another process's run would be made stale;
// else the answer of the gesture under way, if given; else the user is asked
// when something stored would go.
ChangeGate::Outcome ChangeGate::admit(const std::vector<WorldAccessor::Guarded>& guarded, const World& world, Work running,
                                      const WorldAccessor::StoredResults& found) {
  if (!world.projectLoaded) return {};
  for (const WorldAccessor::Guarded g : guarded) {
    QString reason = refusalReason(g, running);
    // Looked at on every change, even within a gesture already answered: the
    // other program may have started since.
    if (reason.isEmpty()) reason = lockedFolderReason(g, world, holderOf_);
    if (!reason.isEmpty()) return {Verdict::Refused, reason, false};
  }
  const auto now = clock_();
  if (answer_ && now - lastUse_ > kGesturePause) answer_.reset();
  if (answer_) {
    lastUse_ = now;
    return {*answer_ ? Verdict::Go : Verdict::Declined, {}, false};
  }
  if (!found.any()) return {};
  const bool yes = ask_(found);
  // The pause counts from the answer: the box may have been open for long.
  answer_ = yes;
  lastUse_ = clock_();
  return {yes ? Verdict::Go : Verdict::Declined, {}, true};
}

std::vector<WorldAccessor::Guarded> guardsOf(const StateDifference& d) {
  std::vector<WorldAccessor::Guarded> guarded;
  if (d.radiographs) guarded.push_back(WorldAccessor::Guarded::Radiographs);
  if (d.scatter) guarded.push_back(WorldAccessor::Guarded::Scatter);
  if (d.reconstruction || d.reconstructionGeometry) guarded.push_back(WorldAccessor::Guarded::Reconstructions);
  return guarded;
}

void deriveFromRadiographs(World& world) {
  world.updateAutoGeomConfig();
  if (world.autoScatterBlur) world.scatterBlur = world.automaticScatterBlur();
}

// The two states are compared by the parts that differ (a large scene's
// project form takes a while), again once what the radiographs derive follows.
Proposal propose(World& world, const WorldAccessor::Edit& edit, bool derive) {
  Proposal p;
  p.after = world;
  edit(p.after);
  p.difference = differenceLendingNames(world, p.after);
  if (derive && p.difference.radiographs) {
    p.derive = true;
    deriveFromRadiographs(p.after);
    p.difference = differenceLendingNames(world, p.after);
  }
  return p;
}

void make(World& world, const WorldAccessor::Edit& edit, const Proposal& proposal) {
  edit(world);
  if (proposal.derive) deriveFromRadiographs(world);
}

}  // namespace document
