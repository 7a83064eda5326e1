#include "interface/shell/ProjectSave.h"

#include "common/core/ReadStop.h"

#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <utility>

namespace projectsave {
namespace {

Outcome failed(Outcome::Kind kind, std::string why) {
  Outcome outcome;
  outcome.kind = kind;
  outcome.why = std::move(why);
  return outcome;
}

// What stands at the name as the save starts, to be replaced by its rename.
kvr::NameAtCommit standingAt(const std::string& path, kvr::LinkAtTarget link) {
  kvr::NameAtCommit standing = kvr::whatStandsAt(path, link);
  standing.before = "the save";
  return standing;
}

Outcome writeReplacing(const World& world, const std::string& path, std::shared_ptr<const std::string> text,
                       kvr::LinkAtTarget link, const kvr::NameAtCommit& standing) {
  try {
    // A stop that came while the text was built: nothing is written.
    kvr::stopReadIfAsked();
    world.saveProjectFile(path, *text, link, standing);
    Outcome outcome;
    outcome.kind = Outcome::Kind::Written;
    outcome.text = std::move(text);
    return outcome;
  } catch (const kvr::ReadStopped&) {
    throw;
  } catch (const std::exception& e) {
    return failed(Outcome::Kind::Failed, e.what());
  } catch (...) {
    return failed(Outcome::Kind::Failed, {});
  }
}

}  // namespace

Outcome build(const World& world) {
  try {
    Outcome outcome;
    outcome.kind = Outcome::Kind::Built;
    outcome.text = std::make_shared<const std::string>(world.projectFileText());
    return outcome;
  } catch (const kvr::ReadStopped&) {
    throw;
  } catch (const std::invalid_argument& refused) {
    return failed(Outcome::Kind::Refused, refused.what());
  } catch (const std::exception& e) {
    return failed(Outcome::Kind::Failed, e.what());
  } catch (...) {
    return failed(Outcome::Kind::Failed, {});
  }
}

Outcome write(const World& world, const std::string& path, std::shared_ptr<const std::string> text,
             kvr::LinkAtTarget link) {
  return writeReplacing(world, path, std::move(text), link, standingAt(path, link));
}

Outcome save(const World& world, const std::string& path, kvr::LinkAtTarget link) {
  const kvr::NameAtCommit standing = standingAt(path, link);
  Outcome built = build(world);
  if (built.kind != Outcome::Kind::Built) return built;
  return writeReplacing(world, path, std::move(built.text), link, standing);
}

}  // namespace projectsave

ProjectSave::ProjectSave(QObject* parent) : QObject(parent) {
  pool_.setMaxThreadCount(1);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &ProjectSave::finish);
}

ProjectSave::~ProjectSave() {
  disconnect(&watcher_, nullptr, this, nullptr);
  watcher_.waitForFinished();
}

void ProjectSave::start(Job job, Done done) {
  if (stopped_) return;
  if (running_) throw std::logic_error("ProjectSave::start: a save is under way");
  running_ = true;
  done_ = std::move(done);
  watcher_.setFuture(QtConcurrent::run(&pool_, [job = std::move(job), stop = stop_] {
    const kvr::ScopedReadStop stops(*stop);
    try {
      return job();
    } catch (const kvr::ReadStopped&) {
      projectsave::Outcome stopped;
      stopped.kind = projectsave::Outcome::Kind::Stopped;
      return stopped;
    }
  }));
}

void ProjectSave::finish() {
  // Told already, by a wait that blocked.
  if (!running_ || !watcher_.future().isFinished()) return;
  const projectsave::Outcome outcome = watcher_.result();
  const Done done = std::exchange(done_, nullptr);
  // Before `done`, which may start the next save.
  running_ = false;
  // After a stop nothing follows a save (no sweep, no next save).
  if (done && !stopped_) done(outcome);
  emit ended();
}

void ProjectSave::wait(Wait how) {
  while (running_ && !stopped_) {
    if (how == Wait::Turning) {
      QEventLoop loop;
      connect(this, &ProjectSave::ended, &loop, &QEventLoop::quit);
      connect(this, &ProjectSave::stopping, &loop, &QEventLoop::quit);
      // -1: the loop returned without turning, the application ending.
      if (loop.exec(QEventLoop::ExcludeUserInputEvents) != -1) continue;
    }
    watcher_.waitForFinished();
    finish();
  }
}

void ProjectSave::stop() {
  if (std::exchange(stopped_, true)) return;
  stop_->store(true);
  emit stopping();
}
