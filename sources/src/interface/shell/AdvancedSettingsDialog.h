#pragma once
// Settings > "Advanced Settings": the processing devices (the GPUs to compute
// on and the number of CPU threads) and a few switches, on the main window's
// World and in the user settings. Every change is applied the moment it is
// made; Close only closes. The World must outlive the dialog (it is modal and
// the World belongs to the main window).

#include <QDialog>

#include "ui_AdvancedSettingsDialog.h"

class World;

class AdvancedSettingsDialog : public QDialog {
  Q_OBJECT

public:
  // Building the dialog changes nothing: every field is filled before its
  // handler is connected. The project's switches change through its
  // document; the machine's thread count and GPUs, which no project holds
  // (they are the user's settings), are written to the World directly.
  explicit AdvancedSettingsDialog(World* world, QWidget* parent = nullptr);
  ~AdvancedSettingsDialog() override;

  // The number of physical CPU cores, at least 1: the thread count's maximum
  // and what "Auto" sets.
  static int physicalCoreCount();

signals:
  // After the setting "highlightSaturation" was stored.
  void onHighlightSaturationChanged(bool bHighlight);

private:
  void setUpSwitches(const World* world);
  // The machine settings.
  void setUpThreadCount(World* world);
  void addGpuBoxes(World* world);

  Ui::AdvancedSettingsDialog ui;
};
