// The watch over the project's result folders: a folder made after the watch
// began is followed, a burst of writes is told as a few changes, not one per
// file, and a deletion is told too, each a short time after it.

#include "interface/document/FolderWatch.h"
#include "interface/testing/EventWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

bool touch(const QString& path) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly);
}

TEST(FolderWatch, FollowsAFolderMadeLaterAndCoalescesABurst) {
  QTemporaryDir project;
  const QString projections = project.path() + "/projections";
  FolderWatch watch;
  QSignalSpy changed(&watch, &FolderWatch::changed);
  watch.watch({projections, QString()});
  EXPECT_EQ(watch.watched(), QStringList{project.path()}) << "the parent until the folder exists";

  ASSERT_TRUE(QDir().mkpath(projections));
  ASSERT_TRUE(changed.wait(kvr::test::kPatientMs));
  EXPECT_TRUE(watch.watched().contains(projections));

  changed.clear();
  // Another program writes a series.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(touch(projections + QString("/proj_%1.tif").arg(i, 4, 10, QChar('0'))));
  ASSERT_TRUE(changed.wait(kvr::test::kPatientMs));
  QTest::qWait(2 * FolderWatch::kCoalesceMs);
  EXPECT_LE(changed.count(), 3) << "one change per burst, not one per file";

  changed.clear();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(QFile::remove(projections + "/proj_0000.tif"));
  EXPECT_TRUE(changed.wait(kvr::test::kPatientMs)) << "a deletion";
  EXPECT_LT(clock.elapsed(), 10 * FolderWatch::kCoalesceMs) << "told a short time after it";

  watch.watch({});
  EXPECT_TRUE(watch.watched().isEmpty());
}

// A run that writes without pause is followed while it writes, every
// kCoalesceMs: the events that keep coming do not put the change off.
TEST(FolderWatch, AFolderWrittenWithoutPauseIsToldWhileItIsWritten) {
  QTemporaryDir folder;
  FolderWatch watch;
  QSignalSpy changed(&watch, &FolderWatch::changed);
  watch.watch({folder.path()});
  int written = 0;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    ASSERT_TRUE(touch(folder.path() + QString("/proj_%1.tif").arg(written++, 4, 10, QChar('0'))));
  });
  QElapsedTimer clock;
  clock.start();
  writer.start(FolderWatch::kCoalesceMs / 6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, kvr::test::kPatientMs)) << written;
  EXPECT_LT(clock.elapsed(), 10 * 2 * FolderWatch::kCoalesceMs);
}

// A file on show rewritten in place changes no folder: it is watched itself,
// and again once another file has been renamed over it.
TEST(FolderWatch, FollowsAFileRewrittenInPlaceOrReplaced) {
  QTemporaryDir folder;
  const QString shown = folder.path() + "/proj_0000.tif";
  ASSERT_TRUE(touch(shown));
  FolderWatch watch;
  QSignalSpy changed(&watch, &FolderWatch::changed);
  watch.watchFiles({shown});
  const auto rewrite = [&shown] {
    QFile out(shown);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append));
    out.write("more");
  };
  rewrite();
  EXPECT_TRUE(changed.wait(kvr::test::kPatientMs)) << "rewritten in place";
  changed.clear();
  ASSERT_TRUE(touch(folder.path() + "/new.tif"));
  ASSERT_TRUE(QFile::remove(shown));
  ASSERT_TRUE(QFile::rename(folder.path() + "/new.tif", shown));
  EXPECT_TRUE(changed.wait(kvr::test::kPatientMs)) << "replaced";
  QTest::qWait(2 * FolderWatch::kCoalesceMs);
  changed.clear();
  rewrite();
  EXPECT_TRUE(changed.wait(kvr::test::kPatientMs)) << "the new file rewritten in place";
}

}  // namespace
