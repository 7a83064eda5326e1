#pragma once
// The page of the scene tree's source item: the X-ray source of the World (a
// tabulated spectra file, a reflexion or transmission tube, a monochromatic
// line), its spot size, the sampling of the spectrum into energy bands and the
// table of beam filters. Every field writes its World value directly (see
// EditorPage.h); the World is the only state.
//
// The page never repairs the World on its own: a source whose spectra file or
// anode table is missing, or whose spectrum cannot be computed, is shown as it
// is stored, with a line saying what is wrong, so the user can choose another
// one. A change of source type is tried on a copy of the World first and kept
// only when the new source's spectrum can be computed (without the filters,
// which it does not change).
//
// Tube power and current: the current (`multiplier`, microamperes) is what the
// spectrum uses. With a power above 0 the power is held, and every voltage
// change recomputes the current as power / voltage; in current mode the
// current is held.

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "interface/worldWidget/EditorPage.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/worldWidget/SourceKinds.h"

class QComboBox;
class QEvent;
class Spectrum;
class SpinBox;
class World;
struct Filter;
struct Source;

namespace Ui {
class SourceForm;
}

class SourceWidget : public QWidget {
  Q_OBJECT

public:
  // The spectrum shown is the reader's; without one the page computes it.
  // anodesHad outlives the page (the properties pane keeps it across pages);
  // without it the page keeps its own.
  SourceWidget(const World* world, QWidget* parent = nullptr, SetupSpectrumReader spectrumReader = {},
               sourcepage::AnodesHad* anodesHad = nullptr);
  ~SourceWidget() override;

  // Shows the World on the page (after undo and redo); writes nothing.
  void updateUI();
  // The reader's owner has computed the set-up's spectrum again (or found it
  // cannot be): the status line says what is wrong, or nothing.
  void followSpectrum();
  // Spectra-file sources: the gap range of the file, kept in the source's
  // minGap and maxGap, and the gap fields.
  void updateGapRange();
  // Tubes: the tabulated voltage range and the voltage fields.
  void updateVoltageRange(const Spectrum& spectrum);
  // Tubes: the anode row, the anode list and the power/current row. With
  // fromWorld the anode list shows the World's compound; without it the list
  // keeps its choice when the tube folder has it, else "Tungsten", else the
  // first entry, and that choice is written to the source.
  void updateTubeParameters(bool fromWorld, const Spectrum& spectrum);
  // Shows power (W) or current (A) in the power/current field and routes its edits.
  void setPowerMode(bool power);
  // The user's choice of the type list's entry.
  void selectSourceType(int index);

  // Rebuilds one row per filter of the World.
  void updateFilterTable();
  // The user's material text for the filter of that row.
  void setFilterMaterial(int row, const QString& text);

protected:
  void changeEvent(QEvent* event) override;

private:
  struct SpectrumState;
  // The spectrum of the World, or why it cannot be computed.
  static SpectrumState spectrumOf(const World& world);
  // The spectrum of the page's World: the reader's when there is one.
  SpectrumState setupSpectrum() const;

  // Construction, in the order that lets a stored value outside a range be
  // shown clamped while the World keeps it.
  void setUpFields();
  void fillTypeList();
  void setUpFilterTable();
  void connectFields();
  void retranslateFilledTexts();

  void refresh(const SpectrumState& state);
  void showTypeEntry();
  // The list's entry of the World's source type.
  int worldTypeEntry() const;
  void showTypePage();
  void showStatus(const SpectrumState& state);
  void showFixedFields();
  void showVoltageFields();
  void fillAnodeList(bool fromWorld);
  void showAnodeRow(const Spectrum& spectrum);
  void showPowerModeList();

  // The type switch on a copy of the World: the new type, its clamped
  // voltage or gap and its anode; the reason it cannot be used, or nothing.
  QString trySourceType(const QString& name, World& trial, SpectrumState& state) const;

  // Handlers.
  void selectPowerMode(int index);
  void editPower(double watts);
  void editCurrent(double amperes);
  void selectAnodeCompound(int index);
  void editVoltage(double volts);
  // The slider's position is the index of one of voltageStops_.
  void editVoltageSlider(int stop);
  void showVoltageOnSlider(double volts);
  void editAnodeThickness(double metres);
  void editGapField(double metres);
  void editGapSlider(int millimetres);
  // The gap field and slider as the World has the gap.
  void showGap();
  void editRingCurrent(double amperes);
  void editEnergy(double electronVolts);
  void editEnergyWidth(double percent);
  void editSampleCount(int count);
  void selectSamplingStrategy(int index);

  // Filter table.
  void addFilter();
  void removeFilter(int row);
  void editFilterDensity(int row, double gramsPerCubicCentimetre);
  void editFilterThickness(int row, double metres);
  void editFilterValue(int row, int column, double shown, double& (*value)(Filter&), editor::ShownUnit unit);
  QComboBox* materialField(int row) const;
  SpinBox* filterField(int row, int column) const;
  void showMaterial(int row, const QString& text);

  editor::PageLog log_{"Source widget"};
  std::unique_ptr<Ui::SourceForm> ui_;
  const World* world_;
  sourcepage::AnodesHad ownAnodesHad_;
  sourcepage::AnodesHad* anodesHad_ = &ownAnodesHad_;
  SetupSpectrumReader spectrumReader_;
  // Where the voltage slider stops (sourcepage::voltageStops of the tube's range).
  std::vector<double> voltageStops_;
  QMetaObject::Connection anodeDataHandler_;
  QMetaObject::Connection anodeListHandler_;
  QMetaObject::Connection powerModeHandler_;
  QMetaObject::Connection powerCurrentHandler_;
};
