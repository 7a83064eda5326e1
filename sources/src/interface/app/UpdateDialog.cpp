/*
 * Fills the placeholders of the form's texts with the product's name, the offered version and the
 * running one, and ties the check box straight to the stored start-up setting.
 */
#include "UpdateDialog.h"

#include "common/core/ApplicationConstants.h"
#include "ProductVersion.h"
#include "UpdateCheck.h"
#include "ui_UpdateDialog.h"

UpdateDialog::UpdateDialog(uint64_t major, uint64_t minor, uint64_t patch, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UpdateDialog>()) {
  ui_->setupUi(this);
  const QString application = QString::fromStdString(APPLICATION_NAME);
  setWindowTitle(windowTitle().arg(application));
  const ProductVersion local = currentProductVersion();
  // One arg() call fills every place at once, so no number lands in another's.
  ui_->versionLabel->setText(ui_->versionLabel->text().arg(
      application, QString::number(major), QString::number(minor), QString::number(patch),
      QString::number(local.major), QString::number(local.minor), QString::number(local.patch)));

  ui_->checkOnStartupCheckBox->setChecked(isUpdateCheckOnStartupEnabled());
  // clicked comes from a click, not from setChecked, so showing the setting does not write it
  // back.
  connect(ui_->checkOnStartupCheckBox, &QCheckBox::clicked, this, &setUpdateCheckOnStartupEnabled);
}

// Defined here because unique_ptr needs the complete Ui::UpdateDialog to delete it.
UpdateDialog::~UpdateDialog() = default;
