#pragma once
// The strip under the reconstruction tab's slice viewer: the choice of the
// reconstructed image to show ("Volume" or a single slice), the slice of the
// volume, and the pixel read-out of the slice (indices, position, value).

#include <QString>
#include <QWidget>

#include <memory>
#include <set>

namespace Ui {
class ReconstructionStatusBarForm;
}

// The unit of the reconstructed values: linear attenuation coefficients, per metre.
inline const QString kReconstructedUnit = QStringLiteral("1/m");

class ReconstructionStatusBarWidget : public QWidget {
  Q_OBJECT

public:
  explicit ReconstructionStatusBarWidget(QWidget* parent = nullptr);
  ~ReconstructionStatusBarWidget() override;

  // Lists the names in ascending order and selects `current`, or leaves the
  // first entry selected when it is not among them. Every change of the
  // selected entry on the way is signalled; selecting "Volume" puts the
  // slice selector on the middle slice without a slice signal.
  void setImageList(const std::set<QString>& names, const QString& current);
  // The entry of `name` reads `label` (the name stays what is selected and
  // signalled); nothing for a name not listed.
  void labelImage(const QString& name, const QString& label);
  // Slices 0 to count - 1; a count below 1 leaves slice 0 alone.
  void setVolumeSliceCount(int count);
  // Puts the slice spin box and slider on `sliceId` (kept in their range) and
  // signals the slice once, as a move of the slider would.
  void selectVolumeSlice(int sliceId);
  // The volume's slice the selector shows: its middle when "Volume" was
  // selected, then wherever the user moved it.
  int volumeSlice() const;
  // The names listed now, and the one selected (empty when none is), as
  // given to setImageList whatever their labels read.
  std::set<QString> imageNames() const;
  QString selectedImage() const;

public slots:
  // The value with its unit (kReconstructedUnit).
  void setPixelValue(int xid, int yid, float value);
  void setPixelPosition(int xid, int yid, float posX, float posY, float value);
  void clearPixelData();

signals:
  void imageSelectionChanged(QString fileId);
  // A slider move sends it once; a typed slice that moves the slider sends it twice.
  void volumeSliceIdChanged(int sliceId);

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void onImageSelected(int index);
  void applyVolumeRule();
  void onSliceTyped(double value);
  void onSliderMoved(int value);

  std::unique_ptr<Ui::ReconstructionStatusBarForm> ui_;
  bool firstPaint_ = true;
};
