#pragma once
// Offers the upgrade to a newer version that the maintenance tool announced.
// Accepting it means the user wants to upgrade now; the caller then starts
// the tool in updater mode. Its check box turns the check at start-up on or
// off at once, whatever the dialog's result.

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class UpdateDialog;
}

class UpdateDialog : public QDialog {
  Q_OBJECT

public:
  UpdateDialog(uint64_t major, uint64_t minor, uint64_t patch, QWidget* parent = nullptr);
  ~UpdateDialog() override;

private:
  std::unique_ptr<Ui::UpdateDialog> ui_;
};
