#include "interface/bus/ChangeGate.h"

#include "world/ResultFiles.h"

#include <QCoreApplication>

namespace gate {

StoredResults storedResults(const World& world, Guarded guarded) {
  StoredResults found;
  // Reconstructions are made from the radiographs (with scatter or not):
  // whatever makes those stale makes them stale too.
  found.reconstructions = holdsStoredResults(world.reconstructionDirectory, ResultKind::Reconstructions);
  switch (guarded) {
    case Guarded::Radiographs:
      found.radiographs = holdsStoredResults(world.projectionsDirectory, ResultKind::Projections);
      break;
    case Guarded::Scatter:
      found.scatter = holdsStoredResults(world.projectionsDirectory, ResultKind::Scatter);
      // Without a merged series the reconstructions came from the radiographs
      // without scatter, which stay right.
      found.reconstructions = found.reconstructions && found.scatter;
      break;
    case Guarded::Reconstructions:
      break;
  }
  return found;
}

QString refusalReason(Guarded guarded, Work running) {
  switch (running) {
    case Work::None:
      return {};
    case Work::Run:
      // A run deletes the reconstructions when it starts and writes none.
      if (guarded == Guarded::Reconstructions) return {};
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

ChangeGate::ChangeGate(Clock clock, Ask ask, Look look)
    : clock_(std::move(clock)), ask_(std::move(ask)), look_(std::move(look)) {}

ChangeGate::Outcome ChangeGate::admit(Guarded guarded, const World& world, Work running) {
  return admit(std::vector<Guarded>{guarded}, world, running);
}

ChangeGate::Outcome ChangeGate::admit(const std::vector<Guarded>& guarded, const World& world, Work running) {
  if (!world.projectLoaded) return {};
  for (const Guarded g : guarded) {
    const QString reason = refusalReason(g, running);
    if (!reason.isEmpty()) return {Verdict::Refused, reason, false};
  }
  const auto now = clock_();
  if (answer_ && now - lastUse_ > kGesturePause) answer_.reset();
  if (answer_) {
    lastUse_ = now;
    return {*answer_ ? Verdict::Go : Verdict::Declined, {}, false};
  }
  StoredResults found;
  for (const Guarded g : guarded) {
    const StoredResults one = look_(world, g);
    found.radiographs |= one.radiographs;
    found.scatter |= one.scatter;
    found.reconstructions |= one.reconstructions;
  }
  if (!found.any()) return {};
  const bool yes = ask_(found);
  // The pause counts from the answer: the box may have been open for long.
  answer_ = yes;
  lastUse_ = clock_();
  return {yes ? Verdict::Go : Verdict::Declined, {}, true};
}

}  // namespace gate
