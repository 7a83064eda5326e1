// The project-loading worker: one outcome per run, the World as the file
// gives it whatever its hash, errors that name the problem, and cancel
// requests honoured while the file is read and at the worker's two points.

#include "interface/workers/LoadWorldWorker.h"

#include "common/core/ReadStop.h"
#include "common/mesh/MeshManager.h"
#include "common/mesh/StlTestFiles_test.h"
#include "common/testsupport/TempDir.h"
#include "world/elements/PeriodicTable.h"
#include "world/WorldFile.h"
#include "interface/testing/EventWait.h"

#include <boost/filesystem/operations.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Written to the project file by projectObject() and looked for in the World that comes back.
constexpr double kFileD0 = 0.42;

// Gives each test a folder with a loadable project file, which a test may replace or remove before
// it calls run(). The worker is driven on the test's own thread, and its signals are gathered into
// an Outcome.
class LoadWorldWorkerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Once per program: the spectrum of a loaded set-up needs the element tables.
    if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  }

  // The mesh manager is shared by the whole program, so it is pointed at this test's folder before
  // anything is read.
  void SetUp() override {
    MeshManager::getInstance().reset(project.path() / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
    writeProject(QJsonDocument(projectObject()).toJson());
  }
  // The manager outlives the fixture: without this, the next test in the program would start with
  // paths into this test's folder.
  void TearDown() override { MeshManager::getInstance().reset({}, {}); }

  // A line source seen by the default detector; a component of that mesh when given.
  QJsonObject projectObject(const char* meshKey = nullptr) const {
    World world;
    world.setPaths(PELORIX_RESOURCES_DIR, project.path().string());
    world.source.type = 4;
    world.source.energy = 30000.0;
    world.d0 = kFileD0;
    if (meshKey) {
      SampleComponent component;
      // The key is what counts, not the empty mesh: the loader looks for a mesh file of that name,
      // so "missing.stl", which no test creates, makes the load fail.
      component.objectSample.meshes.emplace(meshKey, std::make_shared<Mesh>());
      world.sampleComponents.push_back(component);
    }
    QJsonObject object;
    world.write(object);
    return object;
  }
  void writeProject(const QByteArray& bytes) const { kvr::test::writeFile(file(), bytes.toStdString()); }
  std::string file() const { return project.file("scan.vexa"); }

  // The worker just keeps the paths here and opens the file in start(), so the file may still
  // change in between. Each run needs a new worker.
  std::unique_ptr<LoadWorldWorker> makeWorker() const {
    return std::make_unique<LoadWorldWorker>(QFileInfo(QString::fromStdString(file())), PELORIX_RESOURCES_DIR,
                                             QString::fromStdString(project.path().string()));
  }

  // What one run reported, in order.
  struct Outcome {
    // Stays empty unless finished came, so it also tells success from failure.
    std::optional<World> world;
    QStringList errors;
    int canceled = 0;
    // Counts finished, error and canceled together, but not progress: a value of 1 proves that the
    // run had exactly one outcome.
    int reports = 0;
    // The steps the loading dialog shows, in order.
    QStringList steps;
  };
  // start() is called directly, so the whole load runs inside this call and the lambdas are called
  // at once; the outcome is complete when start() returns. The connections refer to this call's
  // local outcome and stay on the worker, so a worker must not be run a second time.
  static Outcome run(LoadWorldWorker& worker) {
    Outcome outcome;
    QObject::connect(&worker, &LoadWorldWorker::finished, [&](const World& world) {
      outcome.world = world;
      ++outcome.reports;
    });
    QObject::connect(&worker, &LoadWorldWorker::error, [&](const QString& message) {
      outcome.errors << message;
      ++outcome.reports;
    });
    QObject::connect(&worker, &LoadWorldWorker::canceled, [&] {
      ++outcome.canceled;
      ++outcome.reports;
    });
    QObject::connect(&worker, &LoadWorldWorker::progress,
                     [&](float, float, const QString& step) { outcome.steps << step; });
    worker.start();
    return outcome;
  }

  kvr::test::TempDir project;
};

TEST_F(LoadWorldWorkerTest, LoadsTheFileWhateverItsHash) {
  QJsonObject valid = projectObject();
  valid["hash"] = projectHash(valid);
  QJsonObject wrong = projectObject();
  // Has the shape of a hash but does not belong to the content, as after an edit by hand.
  wrong["hash"] = QString(64, 'a');
  for (const QJsonObject& object : {valid, projectObject(), wrong}) {
    writeProject(QJsonDocument(object).toJson());
    const auto worker = makeWorker();
    const Outcome outcome = run(*worker);
    ASSERT_EQ(outcome.reports, 1);
    ASSERT_TRUE(outcome.world) << outcome.errors.join("; ").toStdString();
    EXPECT_DOUBLE_EQ(outcome.world->d0, kFileD0);
    EXPECT_TRUE(outcome.world->projectLoaded);
    // Both folders come from the worker's arguments, through setPaths(), before the file is read.
    EXPECT_EQ(outcome.world->projectDirectory, project.path().string());
    EXPECT_EQ(outcome.world->resourcesDirectory, PELORIX_RESOURCES_DIR);
    EXPECT_EQ(outcome.steps, (QStringList{"Reading the project file and its meshes...",
                                          "Computing the spectrum of the set-up..."}));
  }
}

TEST_F(LoadWorldWorkerTest, FailuresEndWithOneErrorNamingTheProblem) {
  const std::string path = file();
  // The empty file is the one failure that readWorld() emits itself instead of throwing; a single
  // report shows that start() adds no second outcome to it. The PNG bytes are given with their
  // length, 10, because they end in zero bytes, which a plain C string would lose.
  const struct {
    std::optional<QByteArray> content;  // none: no file
    std::string start;                  // of the message
  } cases[] = {
      {std::nullopt, "Can't open file " + path + ": No such file or directory"},
      {QByteArray(), "The file is empty."},
      {QByteArray("{\"d0\": 0.42,"), path + " is not a valid project file"},
      {QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10), path + " is not a valid project file"},
      {QByteArray("[\"scan\"]"), path + " does not hold a project object"},
      {QJsonDocument(projectObject("missing.stl")).toJson(), "Can't open mesh file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // SetUp has written a valid project, which the case without content must not find.
    boost::filesystem::remove(path);
    if (c.content) writeProject(*c.content);
    const auto worker = makeWorker();
    const Outcome outcome = run(*worker);
    ASSERT_EQ(outcome.reports, 1);
    ASSERT_EQ(outcome.errors.size(), 1);
    // rfind from position 0 can match at the start alone, so this is a prefix test; what follows
    // the prefix is left open.
    EXPECT_TRUE(outcome.errors[0].toStdString().rfind(c.start, 0) == 0) << outcome.errors[0].toStdString();
  }
}

// A set-up whose spectrum cannot be had is refused with the file's name and
// each value that stops it by its key, never with the spectrum's own words.
TEST_F(LoadWorldWorkerTest, ASetUpWithoutSpectrumFailsNamingTheFileAndTheKeys) {
  const struct {
    const char* name;
    std::function<void(QJsonObject& source)> edit;  // of the "source" record; none: "source" is 7
    QStringList named;                              // lines of the message
  } cases[] = {
      {"a tube far beyond its tables",
       [](QJsonObject& source) {
         // Type 1 is a reflection tube, so the voltage is used; 1e9 comes back as "1e+09" in the
         // message.
         source["type"] = 1;
         source["voltage"] = 1e9;
       },
       {"source.voltage = 1e+09 V: "}},
      {"an unknown source model", [](QJsonObject& source) { source["type"] = 7; },
       {"source.type = 7: the source model must be 0 (tabulated spectra), 1 or 2 (reflection X-ray tube), 3 "
        "(transmission X-ray tube) or 4 (monochromatic line)."}},
      {"a number for the source's record", nullptr,
       {"source = 7: an object in braces is expected; read as {}.", "source.type = 0: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject object = projectObject();
    QJsonObject source = object["source"].toObject();
    if (c.edit) c.edit(source);
    // The bare 7 is read as an empty record, which leaves the type at 0. One mistake in the file
    // thus gives two lines: the conversion of "source" and the fault of "source.type".
    object["source"] = c.edit ? QJsonValue(source) : QJsonValue(7);
    writeProject(QJsonDocument(object).toJson());
    const auto worker = makeWorker();
    const Outcome outcome = run(*worker);
    ASSERT_EQ(outcome.reports, 1);
    ASSERT_EQ(outcome.errors.size(), 1);
    // The first line names the file and the others give the faults. A set-up may have more faults
    // than the case lists, so each expected one is looked for in any later line.
    const QStringList lines = outcome.errors[0].split('\n');
    EXPECT_EQ(lines[0], "The spectrum of " + QString::fromStdString(file()) + " cannot be computed:");
    for (const QString& named : c.named)
      EXPECT_TRUE(std::any_of(lines.begin() + 1, lines.end(), [&](const QString& line) { return line.startsWith(named); }))
          << named.toStdString() << " in " << outcome.errors[0].toStdString();
    // The worker falls back on the exception's own text when it finds no fault to name. The search
    // minds the case, so "The spectrum of" in the first line does not match.
    EXPECT_FALSE(outcome.errors[0].contains("Spectrum")) << "the spectrum's own words";
  }
}

TEST_F(LoadWorldWorkerTest, CancelCountsAtTheTwoCheckpointsOnly) {
  for (loadworld::Checkpoint cancelAt : {loadworld::FileRead, loadworld::SpectrumComputed}) {
    SCOPED_TRACE(cancelAt);
    const auto worker = makeWorker();
    std::vector<loadworld::Checkpoint> reached;
    // The hook runs inside cancelHonoured(), just before the flag is looked at, so the request
    // counts at this very checkpoint and not at the next.
    loadworld::ScopedCheckpointHook hook([&](loadworld::Checkpoint point) {
      reached.push_back(point);
      if (point == cancelAt) worker->cancel();
    });
    const Outcome outcome = run(*worker);
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.canceled, 1);
    // A cancel at FileRead leaves just that point in the list; one at SpectrumComputed leaves
    // both, in order.
    EXPECT_EQ(reached.back(), cancelAt) << "nothing runs after the honoured request";
  }
}

// A request made while the file is read stops the reader at its next step,
// object or mesh: nothing after it is read, the worker's own checkpoints are
// never reached, and the one outcome is canceled().
TEST_F(LoadWorldWorkerTest, CancelWhileTheFileIsReadStopsAtTheNextObject) {
  constexpr int kParts = 6;
  boost::filesystem::create_directories(project.path() / "data");
  // One component as the World writes it serves as the pattern; the loop changes nothing in it but
  // the mesh's file name.
  const QJsonObject part = projectObject("part.stl")["sampleComponents"].toArray().at(0).toObject();
  QJsonArray parts;
  for (int i = 0; i < kParts; ++i) {
    const QString mesh = QString("part%1.stl").arg(i);
    // Each part gets a mesh file of its own, so that the number of meshes known to the manager
    // tells how far the reading went.
    kvr::test::writeFile(project.file("data/" + mesh.toStdString()), kvr::test::binaryStl(kvr::test::twoFacets()));
    QJsonObject sample = part["objectSample"].toObject();
    sample["filenames"] = QJsonArray{mesh};
    QJsonObject entry = part;
    entry["objectSample"] = sample;
    parts.append(entry);
  }
  QJsonObject object = projectObject();
  object["sampleComponents"] = parts;
  writeProject(QJsonDocument(object).toJson());

  // 0: no request. 1: after the text is read, before it is parsed. 5: among the parts and their meshes.
  for (const int cancelAt : {0, 1, 5}) {
    SCOPED_TRACE(cancelAt);
    // Starts every round without the meshes of the one before, which would spoil the count at the
    // end.
    MeshManager::getInstance().reset(project.path() / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
    const auto worker = makeWorker();
    int passed = 0;
    const kvr::ScopedReadCheckpointHook slow([&] {
      // The count is raised before it is compared, so its first value is 1 and a cancelAt of 0
      // never matches.
      if (++passed == cancelAt) worker->cancel();
    });
    bool workerCheckpoint = false;
    // Records whether the worker got past readWorld(). A stopped read leaves it by an exception,
    // so this hook must stay uncalled.
    const loadworld::ScopedCheckpointHook after([&](loadworld::Checkpoint) { workerCheckpoint = true; });
    const Outcome outcome = run(*worker);
    EXPECT_EQ(outcome.reports, 1);
    if (cancelAt == 0) {
      ASSERT_TRUE(outcome.world);
      EXPECT_EQ(outcome.world->sampleComponents.size(), std::size_t(kParts));
      // More than 6 checkpoints in a full read also proves that the request at the fifth, in the
      // last round, falls within the reading.
      EXPECT_GT(passed, kParts) << "a checkpoint before each part";
      continue;
    }
    EXPECT_EQ(outcome.canceled, 1);
    EXPECT_EQ(passed, cancelAt) << "nothing is read after the honoured request";
    EXPECT_FALSE(workerCheckpoint);
    // Even the later request must come before all 6 meshes have been taken up.
    EXPECT_LT(MeshManager::getInstance().getMeshPaths().size(), std::size_t(kParts));
  }
}

TEST_F(LoadWorldWorkerTest, FinishedCarriesTheWorldAcrossThreads) {
  // Making the worker registers the type, as the queued signal needs.
  LoadWorldWorker* worker = makeWorker().release();
  // The lookup goes by name, the same name under which the constructor registers the type.
  EXPECT_NE(QMetaType::type("World"), QMetaType::UnknownType);
  QThread thread;
  worker->moveToThread(&thread);
  std::optional<World> received;
  // Lives on the test's thread, so finished is queued to it and the World is copied across; the
  // lambda then writes received on the thread that reads it.
  QObject context;
  QObject::connect(&thread, &QThread::started, worker, &LoadWorldWorker::start);
  QObject::connect(worker, &LoadWorldWorker::finished, &context, [&](const World& world) { received = world; });
  // The QThread object belongs to the test's thread; the direct connection lets the worker's
  // thread ask itself to quit without waiting for the test's event loop.
  QObject::connect(worker, &LoadWorldWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
  // The worker was released from its unique_ptr, so this deletion is what frees it once the
  // thread's loop has ended.
  QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
  // Made before the thread starts, so that a quick end cannot be missed.
  QSignalSpy ended(&thread, &QThread::finished);
  thread.start();
  ASSERT_TRUE(ended.wait(kvr::test::kPatientMs));
  // The thread's end and the queued World are separate events, so the World is waited for on its
  // own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }));
  EXPECT_DOUBLE_EQ(received->d0, kFileD0);
  // The finished signal comes shortly before the thread has really ended, and a QThread must not
  // be destroyed while it runs.
  thread.wait();
}

}  // namespace
