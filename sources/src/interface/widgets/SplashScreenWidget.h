#pragma once
// The splash shown while the element tables load: the picture, a progress bar
// near its bottom edge and the version in its top right corner. Clicks do not
// close it while it loads.

#include <QSplashScreen>

#include <string>

class QLabel;
class QProgressBar;

class SplashScreenWidget : public QSplashScreen {
  Q_OBJECT

public:
  explicit SplashScreenWidget(QWidget* parent);
  ~SplashScreenWidget() override;

  void setup(const std::string& imagePath, int major, int minor, int patch);
  // Also processes pending events: the loading runs on the GUI thread.
  void setProgress(int percentage);
  // Clicks are no longer swallowed and the bar hides; the splash stays shown
  // until its owner hides it.
  void finishProgress();

  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool swallowClicks_ = true;
  QProgressBar* progressBar_ = nullptr;
  QLabel* versionLabel_ = nullptr;
};
