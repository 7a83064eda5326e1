// The bus's signals, their notifications and delivery across threads.

#include "interface/bus/WorldAccessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "interface/testing/QtPrinters.h"

namespace {

// Must follow the order of the signals in the header. A signal added there needs its name at the
// same position here and a row in notifications().
const QStringList kSignalsInOrder = {
    "onSaveProject", "onRunMonteCarlo", "onClearMonteCarloPreview", "onDrawPoint", "onDrawSegment", "onRefresh3D", "onPreviewAngleChanged",
    "onSaveSpectrum", "onSimulationProgress", "onStopSimulation", "onOpenDocumentation", "onOpenQuickStartup",
    "onShowTutorialVideo", "onOpenExamplesDir", "onProjectionFilesListed"};

// Starting at methodOffset() leaves out what QObject declares, such as destroyed; the type test
// leaves out methods that are not signals.
std::vector<QMetaMethod> busSignals() {
  const QMetaObject& meta = WorldAccessor::staticMetaObject;
  std::vector<QMetaMethod> found;
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    if (meta.method(i).methodType() == QMetaMethod::Signal) found.push_back(meta.method(i));
  return found;
}

QVariant vec(float x, float y, float z) { return QVariant::fromValue(glm::vec3(x, y, z)); }

// QVariant cannot compare glm vectors by itself.
bool sameArgument(const QVariant& got, const QVariant& expected) {
  // The types are compared first because value() returns a default vector for a QVariant of
  // another type, which could equal an expected zero vector.
  if (expected.userType() == qMetaTypeId<glm::vec3>())
    return got.userType() == expected.userType() && got.value<glm::vec3>() == expected.value<glm::vec3>();
  return got == expected;
}

// One row: the call to make, the one signal it must emit and the arguments that signal must carry.
struct Notification {
  const char* signal;
  std::function<void()> notify;
  // In the order of the signal's parameters; the test compares the count as well as the values.
  QVariantList arguments;
};

const std::vector<Notification>& notifications() {
  using B = WorldAccessor;
  // onRunMonteCarlo has two rows, (true, false) and (false, true), so swapped or fixed flags are
  // caught. The vectors of one call differ from each other for the same reason.
  static const std::vector<Notification> table = {
      {"onSaveProject", B::notifySaveProject, {}},
      {"onRunMonteCarlo", [] { B::notifyRunMonteCarlo(true, false); }, {true, false}},
      {"onRunMonteCarlo", [] { B::notifyRunMonteCarlo(false, true); }, {false, true}},
      {"onClearMonteCarloPreview", B::notifyClearMonteCarloPreview, {}},
      {"onDrawPoint", [] { B::notifyDrawPoint({1.f, -2.f, 3.5f}, {0.f, 0.5f, 1.f}); },
       {vec(1.f, -2.f, 3.5f), vec(0.f, 0.5f, 1.f)}},
      {"onDrawSegment", [] { B::notifyDrawSegment({1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}, {1.f, 0.f, 0.f}); },
       {vec(1.f, 2.f, 3.f), vec(4.f, 5.f, 6.f), vec(1.f, 0.f, 0.f)}},
      {"onRefresh3D", B::notifyRefresh3D, {}},
      {"onPreviewAngleChanged", [] { B::notifyPreviewAngleChanged(-12.5); }, {-12.5}},
      {"onSaveSpectrum", [] { B::notifySaveSpectrum("/tmp/run/spectrum"); }, {QString("/tmp/run/spectrum")}},
      {"onSimulationProgress", [] { B::notifySimulationProgress("3. Render projections", 42.5, 17.0); },
       {QString("3. Render projections"), 42.5, 17.0}},
      {"onStopSimulation", B::notifyStopSimulation, {}},
      {"onOpenDocumentation", B::notifyOpenDocumentation, {}},
      {"onOpenQuickStartup", B::notifyOpenQuickStartup, {}},
      {"onShowTutorialVideo", B::notifyShowTutorialVideo, {}},
      {"onOpenExamplesDir", B::notifyOpenExamplesDir, {}},
      {"onProjectionFilesListed", B::notifyProjectionFilesListed, {}},
  };
  return table;
}

// One spy per signal of the bus, by name.
class BusSpies {
public:
  // Asking for instance() here creates the bus if needed. The spies are held by pointer because a
  // QSignalSpy, being a QObject, can be neither copied nor moved when the vector grows.
  BusSpies() {
    for (const QMetaMethod& m : busSignals())
      spies_.emplace_back(m.name(), std::make_unique<QSignalSpy>(WorldAccessor::instance(), m));
  }
  QSignalSpy& of(const QString& name) {
    for (auto& [n, spy] : spies_)
      if (n == name) return *spy;
    // A misspelt name in the table ends the test with an exception instead of passing unnoticed.
    throw std::invalid_argument("no signal " + name.toStdString());
  }
  // Names of the signals emitted, once per emission, in signal order.
  QStringList emitted() const {
    // Two emissions of onRunMonteCarlo and one of onRefresh3D give onRunMonteCarlo,
    // onRunMonteCarlo, onRefresh3D, whatever order they came in.
    QStringList names;
    for (const auto& [n, spy] : spies_)
      for (int i = 0; i < spy->count(); ++i) names << n;
    return names;
  }

private:
  std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

TEST(WorldAccessor, OneInstanceWithTheSignalsInTheirIndexOrder) {
  WorldAccessor* bus = WorldAccessor::instance();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(WorldAccessor::instance(), bus);
  EXPECT_EQ(bus->parent(), nullptr);
  // The constructor moves the bus to the application's thread, whichever thread asked for it
  // first.
  EXPECT_EQ(bus->thread(), QCoreApplication::instance()->thread());
  QStringList names;
  for (const QMetaMethod& m : busSignals()) names << m.name();
  EXPECT_EQ(names, kSignalsInOrder);
}

TEST(WorldAccessor, EachNotificationEmitsItsOneSignalWithItsArguments) {
  BusSpies spies;
  for (const Notification& n : notifications()) {
    SCOPED_TRACE(n.signal);
    const QStringList before = spies.emitted();
    n.notify();
    QStringList emitted = spies.emitted();
    // Takes out one entry per earlier emission, so what remains is what this call emitted, repeats
    // included.
    for (const QString& name : before) emitted.removeOne(name);
    // Must stop on a mismatch: takeLast below needs at least one recorded emission.
    ASSERT_EQ(emitted, QStringList{n.signal});
    // Also removes the record, so the second onRunMonteCarlo row starts with an empty spy.
    const QList<QVariant> got = spies.of(n.signal).takeLast();
    ASSERT_EQ(got.size(), n.arguments.size());
    for (int i = 0; i < got.size(); ++i)
      EXPECT_TRUE(sameArgument(got[i], n.arguments[i])) << "argument " << i << ": " << got[i].toString().toStdString();
  }
}

TEST(WorldAccessor, DrawingFromAWorkerThreadReachesTheGuiThreadQueued) {
  // ctest runs each case in a process of its own: here the bus is created now,
  // as the main window creates it, before anything draws.
  WorldAccessor::instance();
  // Looks the type up by name, as a queued connection does. This has to come before qMetaTypeId on
  // the next line, which would register the type itself and hide a missing registration.
  ASSERT_NE(QMetaType::type("glm::vec3"), QMetaType::UnknownType) << "registered when the bus is created";
  EXPECT_EQ(QMetaType::type("glm::vec3"), qMetaTypeId<glm::vec3>());
  EXPECT_NE(QMetaType::type("glm::dmat4"), QMetaType::UnknownType);
  EXPECT_NE(QMetaType::type("std::vector<uint64_t>"), QMetaType::UnknownType);

  // Keeps the thread that ran the receiver, to show where delivery took place.
  struct Drawn {
    glm::vec3 start, end, colour;
    QThread* thread;
  };
  std::vector<Drawn> drawn;
  std::vector<std::pair<glm::vec3, glm::vec3>> points;
  // As the context object of both connections it decides the thread of delivery. It is declared
  // after the two vectors, so it is destroyed first and the connections end before the vectors do.
  QObject viewer;  // lives in the GUI thread, as the 3-D viewer does
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onDrawSegment, &viewer,
                   [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) { drawn.push_back({a, b, c, QThread::currentThread()}); });
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onDrawPoint, &viewer,
                   [&](glm::vec3 p, glm::vec3 c) { points.emplace_back(p, c); });

  // Compared exactly further down, which works because the values are only copied on their way and
  // never computed with.
  const glm::vec3 start(0.001f, -0.25f, 1e-7f), end(3.f, 4.f, -5.f), colour(0.2f, 0.4f, 0.8f);
  std::thread worker([&] {
    WorldAccessor::notifyDrawSegment(start, end, colour);
    WorldAccessor::notifyDrawPoint(end, colour);
  });
  // After the join both notifications have been made, and queued ones wait until this thread
  // processes events. An entry in drawn at this point could only come from a direct call in the
  // worker.
  worker.join();
  EXPECT_TRUE(drawn.empty()) << "delivered in the worker thread instead of queued";

  QElapsedTimer clock;
  // The loop ends once both signals have arrived or after 5000 ms, so a lost signal fails the size
  // checks instead of hanging the test.
  clock.start();
  while ((drawn.empty() || points.empty()) && clock.elapsed() < 5000) QCoreApplication::processEvents();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].start, start);
  EXPECT_EQ(drawn[0].end, end);
  EXPECT_EQ(drawn[0].colour, colour);
  // The receiver must have run in the application's thread although the notification came from the
  // worker.
  EXPECT_EQ(drawn[0].thread, QCoreApplication::instance()->thread());
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].first, end);
}

TEST(WorldAccessor, NotificationsWithoutReceiversDoNothing) {
  int received = 0;
  {
    // Destroyed at the end of this block, which makes Qt drop the connection.
    QObject gone;
    QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSaveProject, &gone, [&] { ++received; });
    WorldAccessor::notifySaveProject();
  }
  // Shows that the connection worked while the receiver lived; without this, an unchanged count
  // later would prove nothing. Sender and receiver share a thread, so no event processing is
  // needed first.
  ASSERT_EQ(received, 1);
  // The connection died with its receiver: nothing is called, nothing is kept.
  for (const Notification& n : notifications()) n.notify();
  QCoreApplication::processEvents();
  EXPECT_EQ(received, 1);
  // Connected after onSaveProject has been emitted twice, so any count above zero would be an old
  // emission replayed.
  QSignalSpy later(WorldAccessor::instance(), &WorldAccessor::onSaveProject);
  QCoreApplication::processEvents();
  EXPECT_EQ(later.count(), 0) << "the bus keeps no history";
}

}  // namespace
