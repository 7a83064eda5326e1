#include "interface/shell/LoadingDialog.h"

#include "interface/widgets/DialogSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

LoadingDialog::LoadingDialog(const QString& text, QWidget* parent)
    : QDialog(parent), loader_(std::make_unique<QMovie>(":/commonDark/loader.gif")), step_(new QLabel(this)) {
  setModal(true);
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);

  // It names the project file: never markup.
  auto* textLabel = new QLabel(text, this);
  textLabel->setTextFormat(Qt::PlainText);
  step_->setTextFormat(Qt::PlainText);
  auto* loaderLabel = new QLabel(this);
  loader_->setScaledSize(QSize(25, 25));
  loaderLabel->setMovie(loader_.get());
  loader_->start();
  auto* cancelButton = new QPushButton(tr("Cancel"), this);
  connect(cancelButton, &QPushButton::clicked, this, &LoadingDialog::cancel);

  auto* loading = new QHBoxLayout;
  loading->addWidget(textLabel);
  loading->addWidget(loaderLabel);
  loading->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  buttons->addStretch();
  step_->setObjectName("stepLabel");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(loading);
  layout->addWidget(step_);
  layout->addLayout(buttons);
}

void LoadingDialog::setStep(const QString& step) { step_->setText(step); }

// The label follows its movie through a guarded pointer, so the movie may go first.
LoadingDialog::~LoadingDialog() = default;

void LoadingDialog::finishLoading() { QDialog::accept(); }

void LoadingDialog::reject() {
  // The program ends (a stop signal ended the asking): the load is cancelled
  // as by the button, and the dialog still waits for it to end.
  if (dialogs::askingEnded()) emit cancel();
}
