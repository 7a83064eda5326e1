/*
 * Builds the loading splash in two steps: the constructor starts with an empty picture, and setup
 * adds the real one with the bar and the version label, both placed by the picture's size. The
 * widget filters its own events, so a flag decides whether a mouse press reaches QSplashScreen,
 * which hides on one. finishProgress clears that flag.
 */
#include "interface/widgets/SplashScreenWidget.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

// Qt's constructor with a parent widget is deprecated; the parent is set after,
// keeping the splash's window flags, so the window still owns it.
SplashScreenWidget::SplashScreenWidget(QWidget* parent) : QSplashScreen(QPixmap()) {
  if (parent != nullptr) setParent(parent, windowFlags());
  installEventFilter(this);
}

SplashScreenWidget::~SplashScreenWidget() = default;

void SplashScreenWidget::setup(const std::string& imagePath, int major, int minor, int patch) {
  const QPixmap picture(QString::fromStdString(imagePath));
  setPixmap(picture);

  // The picture keeps a clear band for the bar 71 pixels above its bottom edge.
  progressBar_ = new QProgressBar(this);
  // A picture of 600 x 340 puts the bar at x 60, y 269, 480 wide, with equal margins left and
  // right.
  progressBar_->setGeometry(60, picture.height() - 71, picture.width() - 120, 21);
  progressBar_->setAlignment(Qt::AlignCenter);
  progressBar_->setValue(0);
  progressBar_->setMaximum(100);
  progressBar_->setEnabled(true);
  progressBar_->setStyleSheet("QProgressBar::chunk { background-color: #E2733C;  }");

  const QString version = tr("Version %1.%2.%3").arg(major).arg(minor).arg(patch);
  versionLabel_ = new QLabel(version, this);
  versionLabel_->setStyleSheet("QLabel {font-size: 14pt; background-color:transparent; color: #ffffff;}");
  QFont font = versionLabel_->font();
  font.setPointSize(14);
  versionLabel_->setFont(font);
  versionLabel_->setGeometry(0, 20, picture.width() - 20, QFontMetrics(font).height());
  versionLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SplashScreenWidget::setProgress(int percentage) {
  // The bar is null until setup has run; pending events are processed either way.
  if (progressBar_) progressBar_->setValue(percentage);
  QApplication::processEvents();
}

void SplashScreenWidget::finishProgress() {
  swallowClicks_ = false;
  if (progressBar_) progressBar_->hide();
}

bool SplashScreenWidget::eventFilter(QObject* watched, QEvent* event) {
  const bool click = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  // Returning true ends the delivery here, before the base class can act on the press.
  if (swallowClicks_ && click) return true;
  return QSplashScreen::eventFilter(watched, event);
}
