// The application object stops exceptions of event handlers: it logs them,
// shows them on the GUI thread, and the event loop goes on. These tests run
// inside a MyQApplication (see MyQApplicationTestMain.cpp).

#include "interface/app/MyQApplication.h"

#include "common/core/Log.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
  enum class What { StandardException, Integer };
  explicit Thrower(What what) : what_(what) {}
  std::atomic<int> handled{0};

  bool event(QEvent* event) override {
    if (event->type() != kThrowEvent) return QObject::event(event);
    ++handled;
    if (what_ == What::StandardException) throw std::runtime_error("x");
    throw 42;
  }

private:
  What what_;
};

std::vector<kvr::log::CaptureSink::Record> fatalRecords(const kvr::log::CaptureSink& log) {
  std::vector<kvr::log::CaptureSink::Record> records;
  for (const auto& record : log.records())
    if (record.severity == kvr::log::Severity::fatal) records.push_back(record);
  return records;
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

TEST(MyQApplication, StandardExceptionIsLoggedAndShownInTheErrorDialog) {
  kvr::test::FakeDialogs dialogs;
  QString label, trace;
  bool readOnly = false;
  dialogs.answerDialog(
      [&](QDialog& dialog) {
        label = dialog.findChild<QLabel*>()->text();
        auto* edit = dialog.findChild<QPlainTextEdit*>();
        trace = edit->toPlainText();
        readOnly = edit->isReadOnly();
        EXPECT_EQ(dialog.size(), QSize(800, 600));
        EXPECT_EQ(dialog.parent(), nullptr);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      "Error");
  kvr::log::CaptureSink log;
  Thrower thrower(Thrower::What::StandardException);

  EXPECT_TRUE(loopGoesOnAfter(thrower));

  EXPECT_EQ(label, "Exception caught:\n\tx\n\nAssociated stack trace:");
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(trace.isEmpty());
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].message, "Exception caught : ");
  EXPECT_EQ(records[1].message, "x");
  EXPECT_EQ(records[2].message, "Associated stack : \n" + trace.toStdString());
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
  EXPECT_TRUE(box.text.startsWith("An unhandled exception occurred!\nAssociated stack trace:")) << box.text.toStdString();
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, "Unhandle exception!");
  EXPECT_EQ(records[1].message.rfind("Associated stack : \n", 0), 0u);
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
  for (int i = 0; i < 500 && fatalRecords(log).size() < 3; ++i) QThread::msleep(10);
  worker.quit();
  worker.wait();
  EXPECT_EQ(thrower.handled, 1);
  const auto records = fatalRecords(log);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].message, "x");
  EXPECT_TRUE(dialogs.asked().empty());
}

}  // namespace
