#pragma once
// The project file's text built and written beside the window: a copy of the
// World is handed to a thread of the save's own, which builds its text
// (World::projectFileText: write, hash, text, the size the open takes) and
// writes it (World::saveProjectFile), and what it came to returns to the
// window's thread. The window keeps turning meanwhile; a save that must end
// before the window goes on waits: Save as with the event loop turning and
// the user's input held, a project closing with its changes saved without
// a turn (nothing of the project may start before it closes). One save at
// a time.

#include "common/image/AtomicFile.h"
#include "world/World.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace projectsave {

// What the project file's name held when the window last took it for the
// project's own (its open, its last save). A link the user keeps there is
// written through; a link that has taken the place of a file, or of another
// link, since then was put there by someone else, and nothing is written
// through it.
struct NameLook {
  bool link = false;
  // The link's own, when it is one.
  unsigned long long device = 0, inode = 0;

  static NameLook of(const std::string& path);
};

struct Outcome {
  enum class Kind {
    Built,    // the text was built (text), nothing written
    Written,  // the text has taken the file's name
    Refused,  // the open would refuse the project: nothing was built whole, nothing written
    Failed,   // the text could not be built or written: the previous file stays as it was
    Stopped   // the program ends by a signal: nothing written
  };
  Kind kind = Kind::Failed;
  // Refused and Failed: why, as the exception said it; empty for an exception of no standard type.
  std::string why;
  // Built and Written: the project file's text.
  std::shared_ptr<const std::string> text;
  // Written: what the name held as the save started, the look the next save is held to.
  NameLook look;
};

// The text of the World's project file, or why the open would refuse it.
Outcome build(const World& world);
// The text written to `path` through a file renamed into place, the World's
// data folder made. The project file may be a link the user keeps, written
// through (LinkAtTarget::follow); the autosave file is the window's own, and
// a link at its name is replaced (LinkAtTarget::replace). What stands at the
// name when the save starts is what its rename replaces: a file another
// program put there or swapped in meanwhile makes it fail, naming the file,
// and stays. On a thread whose job was stopped (ProjectSave::stop) nothing
// is written: the build and the write look at the stop
// (kvr::stopReadIfAsked) and throw kvr::ReadStopped. With `known` (what the
// name held at the open or the last save), a link at the name that was not
// there then fails the save, naming it, and is left as it is.
Outcome write(const World& world, const std::string& path, std::shared_ptr<const std::string> text,
              kvr::LinkAtTarget link = kvr::LinkAtTarget::follow,
              const std::optional<NameLook>& known = std::nullopt);
// build, then write what it built.
Outcome save(const World& world, const std::string& path, kvr::LinkAtTarget link = kvr::LinkAtTarget::follow,
             const std::optional<NameLook>& known = std::nullopt);

}  // namespace projectsave

class ProjectSave : public QObject {
  Q_OBJECT

public:
  // Runs on the save's thread: it reads only what it holds.
  using Job = std::function<projectsave::Outcome()>;
  // On the window's thread, once the job has ended.
  using Done = std::function<void(const projectsave::Outcome&)>;

  explicit ProjectSave(QObject* parent = nullptr);
  // Waits for the job under way; its `done` is not called any more.
  ~ProjectSave() override;

  // Starts the job; not while another runs (running() first), and none once stopped.
  void start(Job job, Done done);
  // From start until its `done` is called.
  bool running() const { return running_; }
  // Until no job runs (a `done` may start the next) or the saves are
  // stopped: Turning with the event loop turning without the user's input,
  // Blocking without a turn. An application that is ending makes every new
  // event loop return at once: the wait then blocks rather than spin.
  enum class Wait { Turning, Blocking };
  void wait(Wait how = Wait::Turning);
  // The program ends by a signal: the job under way stops at its next step
  // (its build or the start of its write), writing nothing; its `done` is
  // not called; every wait ends now, and no job starts from now on.
  void stop();
  bool stopped() const { return stopped_; }

signals:
  // A job's `done` has returned.
  void ended();
  // stop() was called.
  void stopping();

private:
  void finish();

  QThreadPool pool_;
  QFutureWatcher<projectsave::Outcome> watcher_;
  Done done_;
  bool running_ = false;
  bool stopped_ = false;
  // Looked at by the job's thread.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};
