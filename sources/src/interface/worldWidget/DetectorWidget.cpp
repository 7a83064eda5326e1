#include "interface/worldWidget/DetectorWidget.h"

#include <QEvent>
#include <QSignalBlocker>

#include <string>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/worldWidget/CatalogueChoice.h"
#include "interface/worldWidget/DetectorTypeWidget.h"
#include "ui_DetectorForm.h"
#include "world/records/DataBase.h"
#include "world/World.h"

namespace {

// A box of the page's that names no window to sit on.
void tell(const QString& title, const QString& text) {
  dialogs::MessageBoxRequest box;
  box.title = title;
  box.text = text;
  dialogs::messageBox(box);
}

}  // namespace

DetectorWidget::DetectorWidget(const World* world, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::DetectorForm>()), world_(world) {
  ui_->setupUi(this);
  QComboBox& list = *ui_->typeComboBox;
  editor::usePlainRows(list);
  connect(ui_->addDetectorButton, &QPushButton::pressed, this, &DetectorWidget::addDetector);
  const DataBase<Detector>& catalogue = DataBase<Detector>::getInstance();
  for (bool user : {false, true})
    for (const std::string& name : catalogue.getElementNames(user)) editor::addCatalogueEntry(list, name, user, false);
  connect(&list, QOverload<int>::of(&QComboBox::activated), this, &DetectorWidget::selectDetector);
  showWorldEntry(*world_);
  connect(ui_->removeDetectorButton, &QPushButton::clicked, this, &DetectorWidget::deleteDetector);
  updateUI(*world_);
}

DetectorWidget::~DetectorWidget() = default;

void DetectorWidget::showWorldEntry(const World& world) {
  editor::setSilently(*ui_->typeComboBox,
                      world.detector.name.empty() ? -1 : editor::findEntry(*ui_->typeComboBox, world.detector.name));
}

void DetectorWidget::updateUI(const World& world) {
  showWorldEntry(world);
  const std::string shown = ui_->typeComboBox->currentText().toStdString();
  const DataBase<Detector>& catalogue = DataBase<Detector>::getInstance();
  ui_->removeDetectorButton->setVisible(!shown.empty() && catalogue.hasElement(shown) &&
                                        catalogue.isUserElement(shown));
  ui_->addDetectorButton->setEnabled(shown.empty());
}

// An entry equal to the World's assembly, or the same under another name,
// changes nothing the images are made from: nothing is asked or deleted.
void DetectorWidget::selectDetector(int index) {
  const std::string name = ui_->typeComboBox->itemText(index).toStdString();
  const DataBase<Detector>& catalogue = DataBase<Detector>::getInstance();
  if (catalogue.hasElement(name)) {
    const Detector chosen = catalogue.getElement(name);
    WorldAccessor::change(*world_, [&chosen](World& w) { w.detector = chosen; });
  }
  updateUI(*world_);
}

// Naming the World's assembly changes nothing the images are made from:
// no stored result is asked about or deleted.
void DetectorWidget::addDetector() {
  // Bears the assembly's name until the user types one.
  Detector record = world_->detector;
  DetectorTypeWidget dialog(&record);
  if (dialogs::exec(dialog) != QDialog::Accepted) return;
  if (!DataBase<Detector>::getInstance().addElement(record)) {
    tell(QString(), tr("Failed to add detector: ") + QString::fromStdString(record.name) +
                        editor::catalogueFailure(DataBase<Detector>::getInstance()));
    return;
  }
  QComboBox& list = *ui_->typeComboBox;
  editor::addCatalogueEntry(list, record.name, true, false);
  WorldAccessor::change(*world_, [&record](World& w) { w.detector = record; });
  updateUI(*world_);
}

// The catalogue entry goes first; the World then takes the entry shown
// first, through its change, which a declined question leaves as it was.
void DetectorWidget::deleteDetector() {
  const std::string name = world_->detector.name;
  const QString shownName = QString::fromStdString(name);
  if (!editor::confirmDeletion(this, tr("Warning"), tr("Do you really want to delete the detector: ") + shownName))
    return;
  DataBase<Detector>& catalogue = DataBase<Detector>::getInstance();
  if (!catalogue.removeElement(name)) {
    tell(tr("Warning"), tr("Couldn't remove detector: ") + shownName);
    return;
  }
  QComboBox& list = *ui_->typeComboBox;
  {
    const QSignalBlocker blocker(list);
    const int entry = editor::findEntry(list, name);
    if (entry >= 0) list.removeItem(entry);
  }
  // With no entry left the World keeps the assembly it has.
  if (list.count() > 0) {
    const Detector first = catalogue.getElement(list.itemText(0).toStdString());
    WorldAccessor::change(*world_, [&first](World& w) { w.detector = first; });
  }
  updateUI(*world_);
}

void DetectorWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
