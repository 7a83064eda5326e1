#pragma once
// The modal box shown while a project loads: a text, a turning loader, the
// step under way and a Cancel button. It has no close button, and Escape does not close it: it
// closes only when the load has ended, whichever way (finishLoading), so the
// window never goes on while the loading thread still runs.

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QMovie;

class LoadingDialog : public QDialog {
  Q_OBJECT

public:
  LoadingDialog(const QString& text, QWidget* parent);
  ~LoadingDialog() override;

  // Closes the dialog with the accepted result.
  void finishLoading();
  // What the load does now ("Reading the project file and its meshes...").
  void setStep(const QString& step);

  // Escape and close requests land here: ignored, the load decides. Once
  // the program has stopped asking (dialogs::endAsking), it cancels the load.
  void reject() override;

signals:
  // Cancel was clicked; the dialog stays until the load has ended.
  void cancel();

private:
  std::unique_ptr<QMovie> loader_;
  QLabel* step_;
};
