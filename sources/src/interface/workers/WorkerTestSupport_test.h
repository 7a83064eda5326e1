#pragma once
// What the workers' tests share: a small World to render (8 x 8 detector, a
// 20 keV line source, a water sphere) in a temporary project folder, and an
// owner that records what a worker reports, as a tab would on the GUI thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "common/testsupport/TempDir.h"
#include "runs/RunsTestSupport_test.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"
#include "interface/testing/EventWait.h"

namespace workers::test {

inline World smallWorld(const kvr::test::TempDir& project) {
  // Once per test program: reading the tables takes longer than a run.
  if (!PeriodicTable::getInstance(false).isLoaded()) render::test::loadElements();
  World world = render::test::lineSourceWorld(8, false, project.path().string());
  world.setNcpu(2, false);
  world.setGPUids({}, false);
  world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.2f, 8, 16));
  world.n = 3;
  world.Nrefs = 2;
  world.Ndarks = 1;
  return world;
}

// The receiving context of a worker's handlers, and the log of what they
// received, in order.
struct Owner {
  QObject context;
  QStringList received;

  // Records the worker's ending signals as "finished(true|false)" and
  // "error: <message>". With deleteOnEnd the signal that ends the job deletes
  // the worker, as a tab's handlers do: finished, and error for a worker whose
  // failure ends with error alone (after a merge's error, finished follows).
  template <class Worker>
  void recordEnds(Worker* w, bool deleteOnEnd = true) {
    QObject::connect(w, &Worker::finished, &context, [this, w, deleteOnEnd](bool cancelled) {
      received << QString("finished(%1)").arg(cancelled ? "true" : "false");
      if (deleteOnEnd) w->deleteLater();
    });
    QObject::connect(w, &Worker::error, &context, [this, w, deleteOnEnd](const QString& message) {
      received << "error: " + message;
      if (deleteOnEnd && Worker::endsWithError) w->deleteLater();
    });
  }
};

// Waits until the worker's thread has ended and deleted itself, then until
// the worker is deleted.
template <class Worker>
::testing::AssertionResult endedAndDeleted(const QPointer<QThread>& thread, const QPointer<Worker>& worker) {
  if (!QTest::qWaitFor([&] { return thread.isNull(); }, kvr::test::kPatientMs))
    return ::testing::AssertionFailure() << "the worker's thread has not ended";
  if (!QTest::qWaitFor([&] { return worker.isNull(); }))
    return ::testing::AssertionFailure() << "the worker has not been deleted";
  return ::testing::AssertionSuccess();
}

}  // namespace workers::test
