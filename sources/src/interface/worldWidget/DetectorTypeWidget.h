#pragma once
// The name dialog of the detector page: the name under which the World's
// detector assembly is added to the catalogue. It edits the name of a record
// it is given (and does not own); OK accepts only a name the catalogue does
// not hold yet and that can be a file name.

#include <QDialog>

#include <memory>

struct Detector;

namespace Ui {
class DetectorTypeForm;
}

class DetectorTypeWidget : public QDialog {
  Q_OBJECT

public:
  explicit DetectorTypeWidget(Detector* record);
  ~DetectorTypeWidget() override;

  // Accepts the dialog, or says why the name cannot be taken and stays open.
  void validateName();

private:
  std::unique_ptr<Ui::DetectorTypeForm> ui_;
  Detector* record_;
};
