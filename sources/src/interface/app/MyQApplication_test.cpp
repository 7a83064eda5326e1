// The application object stops exceptions of event handlers: it logs them,
// shows them on the GUI thread, and the event loop goes on. These tests run
// inside a MyQApplication (see MyQApplicationTestMain.cpp).

#include "interface/app/MyQApplication.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

const QEvent::Type kThrowEvent = static_cast<QEvent::Type>(QEvent::User + 17);

// Throws from its event handler what it was told to.
class Thrower : public QObject {
public:
  // Traced: thrown as the program throws, carrying its trace and its origin.
  enum class What { StandardException, Traced, Integer };
  explicit Thrower(What what) : what_(what) {}
  std::atomic<int> handled{0};

  bool event(QEvent* event) override {
    if (event->type() != kThrowEvent) return QObject::event(event);
    ++handled;
    if (what_ == What::StandardException) throw std::runtime_error("x");
    if (what_ == What::Traced) throwTraced();
    throw 42;
  }

private:
  // noinline keeps the frame in the trace so its name can be looked for.
  [[noreturn]] __attribute__((noinline)) static void throwTraced() {
    KVR_THROW_SILENT(std::runtime_error, "Thrower.event: the file a.tif cannot be read");
  }
  What what_;
};

std::vector<kvr::log::CaptureSink::Record> withSeverity(const kvr::log::CaptureSink& log,
                                                        kvr::log::Severity severity) {
  std::vector<kvr::log::CaptureSink::Record> records;
  for (const auto& record : log.records())
    if (record.severity == severity) records.push_back(record);
  return records;
}

std::vector<kvr::log::CaptureSink::Record> fatalRecords(const kvr::log::CaptureSink& log) {
  return withSeverity(log, kvr::log::Severity::fatal);
}

// Posts the throwing event, then a timer that ends the loop: the loop must
// reach the timer after the exception.
bool loopGoesOnAfter(Thrower& thrower) {
  QCoreApplication::postEvent(&thrower, new QEvent(kThrowEvent));
  QEventLoop loop;
  bool reached = false;
  QTimer::singleShot(0, &loop, [&] {
    reached = true;
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  return reached && thrower.handled == 1;
}

TEST(MyQApplication, IsTheApplicationObject) {
  EXPECT_NE(dynamic_cast<MyQApplication*>(QCoreApplication::instance()), nullptr);
}

// The box says what failed and what to do; the log says what failed, without
// where in the code, and keeps the trace for the debug level.
TEST(MyQApplication, StandardExceptionIsLoggedAndShownAsWhatFailed) {
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  kvr::log::CaptureSink log;
  Thrower thrower(Thrower::What::Traced);

  EXPECT_TRUE(loopGoesOnAfter(thrower));

  ASSERT_EQ(dialogs.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = dialogs.asked().front().messageBox;
  EXPECT_EQ(box.parent, nullptr);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.text, "The last action could not be completed: the file a.tif cannot be read");
  EXPECT_TRUE(box.informativeText.contains("Tools > Send logs")) << box.informativeText.toStdString();
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Exception caught : the file a.tif cannot be read");
  EXPECT_FALSE(log.contains("Associated stack"));
}

TEST(MyQApplication, TheTraceOfTheThrowGoesToTheDebugLevel) {
  kvr::test::FakeDialogs dialogs;
  for (int box = 0; box < 2; ++box) dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  Thrower traced(Thrower::What::Traced), other(Thrower::What::Integer);

  EXPECT_TRUE(loopGoesOnAfter(traced));
  EXPECT_TRUE(loopGoesOnAfter(other));

  const auto records = withSeverity(log, kvr::log::Severity::debug);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) EXPECT_EQ(record.message.rfind("Associated stack : \n", 0), 0u);
  // Where it was thrown, not only where it was caught.
  EXPECT_NE(records[0].message.find("throwTraced"), std::string::npos) << records[0].message;
  EXPECT_NE(records[1].message.find("MyQApplication::notify"), std::string::npos) << records[1].message;
  for (const auto& box : dialogs.asked()) EXPECT_FALSE(box.messageBox.text.contains("stack"));
}

TEST(MyQApplication, OtherExceptionIsLoggedAndShownInABox) {
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  kvr::log::CaptureSink log;
  Thrower thrower(Thrower::What::Integer);

  EXPECT_TRUE(loopGoesOnAfter(thrower));

  ASSERT_EQ(dialogs.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = dialogs.asked().front().messageBox;
  EXPECT_EQ(box.parent, nullptr);
  EXPECT_EQ(box.text, "The last action could not be completed, for a reason it did not name.");
  EXPECT_TRUE(box.informativeText.contains("Tools > Send logs")) << box.informativeText.toStdString();
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Unhandle exception!");
}

TEST(MyQApplication, DeliveryThatThrewCountsAsNotHandled) {
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  Thrower thrower(Thrower::What::Integer);
  QEvent event(kThrowEvent);
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
  EXPECT_EQ(thrower.handled, 1);
}

TEST(MyQApplication, OnAWorkersThreadTheExceptionIsOnlyLogged) {
  kvr::test::FakeDialogs dialogs;  // no answer: any dialog fails the test
  kvr::log::CaptureSink log;
  QThread worker;
  Thrower thrower(Thrower::What::StandardException);
  thrower.moveToThread(&worker);
  worker.start();
  QCoreApplication::postEvent(&thrower, new QEvent(kThrowEvent));
  for (int i = 0; i < 500 && fatalRecords(log).empty(); ++i) QThread::msleep(10);
  worker.quit();
  worker.wait();
  EXPECT_EQ(thrower.handled, 1);
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Exception caught : x");
  EXPECT_TRUE(dialogs.asked().empty());
}

}  // namespace
