// Reading one radiograph on a worker thread: the .tif before the .edf, a
// missing file and an unreadable one told in the error, finished last.

#include <QPointer>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "common/testsupport/TempDir.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/ImReadWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"

namespace {

class ImReadWorkerTest : public ::testing::Test {
protected:
  // A 3 x 2 image whose voxels all hold `value`, as TIFF.
  void writeTif(float value) {
    MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 3, 2, 1);
    std::fill_n(image->rowPtr<float>(0), 6, value);
    writeToTiffFile(stem + ".tif", *image);
  }
  void writeEdf(float value) {
    EdfImage edf;
    edf.width = 3;
    edf.height = 2;
    edf.data.assign(6, value);
    edf.write(stem + ".edf");
  }

  void run() { run(stem); }
  void run(const std::string& path) {
    auto* w = new ImReadWorker(QString::fromStdString(path));
    worker = w;
    thread = workers::startOnThread(w, [this](ImReadWorker* w) {
      QObject::connect(w, &ImReadWorker::imLoaded, &owner.context, [this](const MemoryImagePtr& i) {
        owner.received << "imLoaded";
        image = i;
      });
      QObject::connect(w, &ImReadWorker::error, &owner.context,
                       [this](const QString& message) { owner.received << "error: " + message; });
      QObject::connect(w, &ImReadWorker::finished, &owner.context, [this] { owner.received << "finished"; });
    });
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
  }

  float firstValue() const { return image->rowPtr<float>(0)[0]; }

  kvr::test::TempDir folder;
  const std::string stem = folder.file("proj_0007");
  workers::test::Owner owner;
  QPointer<ImReadWorker> worker;
  QPointer<QThread> thread;
  MemoryImagePtr image;
  kvr::log::CaptureSink log;
};

TEST_F(ImReadWorkerTest, TifIsReadBeforeEdf) {
  writeTif(7.0f);
  writeEdf(3.0f);
  run();
  EXPECT_EQ(owner.received, (QStringList{"imLoaded", "finished"}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->sizeX, 3u);
  EXPECT_EQ(image->sizeY, 2u);
  EXPECT_EQ(firstValue(), 7.0f);
}

// A merged projection with scatter is named in full and read as it is
// named, its width from its size; a missing or misnamed one is an error.
TEST_F(ImReadWorkerTest, MergedImageIsReadAsNamed) {
  writeTif(7.0f);
  const std::string merged = stem + "3x2x1.raw";
  {
    const std::vector<float> values(6, 9.5f);
    std::ofstream out(merged, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), 24);
  }
  run(merged);
  EXPECT_EQ(owner.received, (QStringList{"imLoaded", "finished"}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->sizeX, 3u);
  EXPECT_EQ(image->sizeY, 2u);
  EXPECT_EQ(firstValue(), 9.5f);

  owner.received.clear();
  run(stem + "2x3x1.raw");
  EXPECT_EQ(owner.received,
            (QStringList{"error: Missing file: " + QString::fromStdString(stem) + "2x3x1.raw", "finished"}));
  boost::filesystem::copy_file(merged, stem + "4x1x1.raw");
  owner.received.clear();
  run(stem + "4x1x1.raw");
  ASSERT_EQ(owner.received.size(), 2);
  EXPECT_TRUE(owner.received[0].startsWith("error: Error while loading the image: " + QString::fromStdString(stem) +
                                           "4x1x1.raw\n"))
      << owner.received[0].toStdString();
  EXPECT_EQ(owner.received[1], "finished");
}

TEST_F(ImReadWorkerTest, EdfAloneIsRead) {
  writeEdf(3.0f);
  run();
  EXPECT_EQ(owner.received, (QStringList{"imLoaded", "finished"}));
  ASSERT_TRUE(image);
  EXPECT_EQ(firstValue(), 3.0f);
}

TEST_F(ImReadWorkerTest, NeitherFileGivesMissingFileThenFinished) {
  run();
  const QString tif = QString::fromStdString(stem + ".tif");
  EXPECT_EQ(owner.received, (QStringList{"error: Missing file: " + tif, "finished"}));
  EXPECT_TRUE(log.contains("\"" + stem + ".tif\" wasn't found!"));
}

// Whatever the .tif path names counts as the file: a folder of that name is
// read, and fails, rather than skipped for the .edf. The text shown says why
// the file cannot be read, as the log does.
TEST_F(ImReadWorkerTest, UnreadableTifGivesTheReadErrorAndItsCause) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* cause;
  };
  const Case cases[] = {
      {"corrupt file", [](const std::string& tif) { kvr::test::writeFile(tif, "not a tiff image"); }, "Not a TIFF"},
      {"folder", [](const std::string& tif) { boost::filesystem::create_directory(tif); }, "is a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::filesystem::remove_all(stem + ".tif");
    owner.received.clear();
    log.clear();
    c.make(stem + ".tif");
    writeEdf(3.0f);
    run();
    const QString tif = QString::fromStdString(stem + ".tif");
    ASSERT_EQ(owner.received.size(), 2);
    const QString shown = owner.received[0];
    EXPECT_TRUE(shown.startsWith("error: Error while loading the image: " + tif + "\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.cause)) << shown.toStdString();
    EXPECT_EQ(owner.received[1], "finished");
    EXPECT_TRUE(log.contains(stem + " can't be opened ! Exception: ")) << c.name;
  }
}

}  // namespace
