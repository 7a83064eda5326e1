/*
 * Builds a project's text and replaces its file with it, on a thread apart from the window's. The
 * free functions turn exceptions into an Outcome, except a stop, which passes through them and
 * becomes an Outcome only in the job wrapper of ProjectSave::start. A look at the file's name is
 * taken before the text is built and travels with the save to the commit. ProjectSave runs one job
 * at a time and hands its outcome over in finish, reached through the watcher's signal or directly
 * from a blocking wait.
 */
#include "interface/shell/ProjectSave.h"

#include "common/core/ReadStop.h"
#include "common/core/UserMessage.h"

#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace projectsave {
namespace {

namespace fs = boost::filesystem;

Outcome failed(Outcome::Kind kind, std::string why) {
  Outcome outcome;
  outcome.kind = kind;
  outcome.why = std::move(why);
  return outcome;
}

// What stands at the name as the save starts, to be replaced by its rename,
// and what the name is (a link or not) for the next save.
struct Standing {
  kvr::NameAtCommit atCommit;
  NameLook look;
  // Why nothing may be written: a link put at the name since `known`.
  std::string planted;
};

Standing standingAt(const std::string& path, kvr::LinkAtTarget link, const std::optional<NameLook>& known) {
  Standing standing;
  standing.look = NameLook::of(path);
  // A link is taken for the known one only if device and inode both match, so a link made anew is
  // normally refused even if it leads to the same place. Without `known` no link is refused here,
  // and a link that has become a plain file is not refused either.
  const bool samePlace = known && known->link && known->device == standing.look.device &&
                         known->inode == standing.look.inode;
  if (known && standing.look.link && !samePlace) {
    boost::system::error_code error;
    // The error code form does not throw; if the link cannot be read, the message just leaves out
    // where it leads.
    const fs::path leadsTo = fs::read_symlink(path, error);
    standing.planted = "The project file is now a link" +
                       (error ? std::string() : " to " + kvr::excerpt(leadsTo.string())) +
                       ", put at its name after the project was opened or last saved here; nothing was written "
                       "through it. Remove the link, or keep your changes in another project with File > Save as.";
    return standing;
  }
  standing.atCommit = kvr::whatStandsAt(path, link);
  standing.atCommit.before = "the save";
  return standing;
}

Outcome writeReplacing(const World& world, const std::string& path, std::shared_ptr<const std::string> text,
                       kvr::LinkAtTarget link, const Standing& standing) {
  // save has checked this before its build, but write comes here without a check of its own.
  if (!standing.planted.empty()) return failed(Outcome::Kind::Failed, standing.planted);
  try {
    // A stop that came while the text was built: nothing is written.
    kvr::stopReadIfAsked();
    world.saveProjectFile(path, *text, link, standing.atCommit);
    Outcome outcome;
    outcome.kind = Outcome::Kind::Written;
    outcome.text = std::move(text);
    outcome.look = standing.look;
    return outcome;
  } catch (const kvr::ReadStopped&) {
    // Passed on ahead of the general handlers, which could otherwise report a stop as a failed
    // save.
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
    // Shared and constant, so the text goes from the build to the write and on to the outcome
    // without being copied.
    outcome.text = std::make_shared<const std::string>(world.projectFileText());
    return outcome;
  } catch (const kvr::ReadStopped&) {
    throw;
  } catch (const std::invalid_argument& refused) {
    // std::invalid_argument is a std::exception, so it must be caught first for a refusal to be
    // told from a failure.
    return failed(Outcome::Kind::Refused, refused.what());
  } catch (const std::exception& e) {
    return failed(Outcome::Kind::Failed, e.what());
  } catch (...) {
    return failed(Outcome::Kind::Failed, {});
  }
}

NameLook NameLook::of(const std::string& path) {
  NameLook look;
  struct stat status {};
  // lstat looks at the link itself, not at its target. A missing name, a failed call and a plain
  // file all give the same look: no link, zeros.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return look;
  look.link = true;
  look.device = status.st_dev;
  look.inode = status.st_ino;
  return look;
}

Outcome write(const World& world, const std::string& path, std::shared_ptr<const std::string> text,
              kvr::LinkAtTarget link, const std::optional<NameLook>& known) {
  return writeReplacing(world, path, std::move(text), link, standingAt(path, link, known));
}

Outcome save(const World& world, const std::string& path, kvr::LinkAtTarget link,
             const std::optional<NameLook>& known) {
  // Taken before the build, so that a file swapped in while the text is being built differs from
  // what was recorded. A refused link also ends the save before the work of building.
  const Standing standing = standingAt(path, link, known);
  if (!standing.planted.empty()) return failed(Outcome::Kind::Failed, standing.planted);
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
  // Disconnected first, so that finish and its `done` cannot run on an object being destroyed;
  // then the job is waited for.
  disconnect(&watcher_, nullptr, this, nullptr);
  watcher_.waitForFinished();
}

void ProjectSave::start(Job job, Done done) {
  // After a stop the job is dropped silently and its `done` is never called.
  if (stopped_) return;
  if (running_) throw std::logic_error("ProjectSave::start: a save is under way");
  running_ = true;
  done_ = std::move(done);
  // The job holds its own share of the stop flag and lives on the pool's single thread; only the
  // flag is shared with stop().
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
  // Copied out before `done` runs, since `done` may start a save that gives the watcher another
  // future.
  const projectsave::Outcome outcome = watcher_.result();
  // Emptied before the call, so that a `done` set by a save started inside it is not wiped
  // afterwards.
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
      // The job's end reaches finish through this loop; `ended` or `stopping` quits it, and the
      // condition is then checked again, as `done` may have started another save.
      QEventLoop loop;
      connect(this, &ProjectSave::ended, &loop, &QEventLoop::quit);
      connect(this, &ProjectSave::stopping, &loop, &QEventLoop::quit);
      // -1: the loop returned without turning, the application ending.
      if (loop.exec(QEventLoop::ExcludeUserInputEvents) != -1) continue;
    }
    // The finished signal needs a turning event loop, so finish is called by hand here. When the
    // signal arrives later, finish finds nothing running, or a newer job not yet ended, and
    // returns.
    watcher_.waitForFinished();
    finish();
  }
}

void ProjectSave::stop() {
  // A second call does nothing. The mark is set before `stopping` is emitted, so a wait woken by
  // it finds its condition false and returns, even if the job has not ended yet.
  if (std::exchange(stopped_, true)) return;
  stop_->store(true);
  emit stopping();
}
