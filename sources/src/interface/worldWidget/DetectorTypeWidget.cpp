/*
 * Writes each typed edit straight into the caller's record, which must outlive the dialog and
 * keeps the typed name even after Cancel. OK checks for an empty name, then a taken one, then one
 * unfit as a file name, and the first failure leaves the dialog open.
 */
#include "interface/worldWidget/DetectorTypeWidget.h"

#include "interface/widgets/DialogSeam.h"
#include "interface/worldWidget/CatalogueChoice.h"
#include "ui_DetectorTypeForm.h"
#include "world/records/DataBase.h"

DetectorTypeWidget::DetectorTypeWidget(Detector* record)
    : ui_(std::make_unique<Ui::DetectorTypeForm>()), record_(record) {
  ui_->setupUi(this);
  // textEdited follows typing only, so a name placed by setText does not reach the record.
  connect(ui_->typeLineEdit, &QLineEdit::textEdited, this,
          [this](const QString& text) { record_->name = text.toStdString(); });
  connect(ui_->okButton, &QPushButton::clicked, this, &DetectorTypeWidget::validateName);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

DetectorTypeWidget::~DetectorTypeWidget() = default;

void DetectorTypeWidget::validateName() {
  const QString name = QString::fromStdString(record_->name);
  if (name.isEmpty()) {
    dialogs::warning(nullptr, tr("Error"), tr("No detector name chosen."));
    return;
  }
  if (DataBase<Detector>::getInstance().hasElement(record_->name)) {
    dialogs::warning(nullptr, tr("Error"), tr("Detector name ") + name + tr(" already used."));
    return;
  }
  if (!editor::acceptFileName(nullptr, name)) return;
  accept();
}
