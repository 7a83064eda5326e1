// The source page's table of beam filters: one row per filter of the World,
// in the World's order, each with a removal button, a material list that
// also takes typed formulas, a density in g/cm3 (kg/m3 in the World) and a
// thickness. A row's handlers find their filter by the row number and do
// nothing once the World's list is shorter.

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

#include <limits>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DrawFirstColumnWithoutBorderDelegate.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/MaterialRules.h"
#include "interface/worldWidget/SourceWidget.h"
#include "ui_SourceForm.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

namespace {

enum Column { RemovalColumn, MaterialColumn, DensityColumn, ThicknessColumn };

constexpr int kFieldPointSize = 7;
constexpr int kIconSide = 25;
constexpr int kTipDelayMs = 100;
constexpr int kTipMs = 5000;
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kDensityStep = 0.1;  // g/cm3

const char* const kTableStyle = "QHeaderView::section:horizontal:first{border: 0px solid transparent;}";
const char* const kRemovalStyle =
    "QPushButton{ border-width: 0px; background-color: rgba(0,0,0,0); padding-left:3px; padding-right:3px; "
    "padding-top:3px; padding-bottom:3px; }";
const char* const kMaterialStyle = "border-radius: 0px;";
const char* const kValidStyle =
    "  background: rgb(5, 127, 68); selection-background-color: rgb(125, 125, 125); border-radius: 0px; ";
const char* const kInvalidStyle =
    "  background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); border-radius: 0px;";

// A row's four editors cost the window some milliseconds to build and lay
// out (6 ms on a busy machine): a table of thousands of filters, which no
// hand makes but a program may write, would hold it for minutes. Beyond this
// many filters the table is not built, and its label says why.
constexpr std::size_t kTableRows = 50;

// A copper filter of 1 mm.
Filter newFilter() {
  Filter filter;
  filter.name = "Cu";
  filter.length = 0.001;
  filter.density = 8940;
  return filter;
}

PeriodicTable& elements() { return PeriodicTable::getInstance(true); }

bool isMaterial(const QString& text) {
  return elements().getMaterialFromFormula(text.toStdString(), "", -1, false)->isValid();
}

// Element symbols by atomic number; the table's entry 0 is a placeholder.
QStringList elementSymbols() {
  QStringList symbols;
  const int count = static_cast<int>(elements().getElementNames().size());
  for (int z = 1; z < count; ++z) symbols << QString::fromStdString(elements().symbol(z));
  return symbols;
}

void useFieldFont(QWidget& field) {
  QFont font = field.font();
  font.setPointSize(kFieldPointSize);
  field.setFont(font);
}

// Shown a little after the change, at the control's top-right corner. The
// timer belongs to the control: a control destroyed in the meantime (table
// rebuilt, page closed) shows nothing.
void showTipSoon(QWidget* control, const QString& text) {
  QTimer::singleShot(kTipDelayMs, control, [control, text] {
    QToolTip::showText(control->mapToGlobal(control->rect().topRight()), text, control, QRect(), kTipMs);
  });
}

void showValidity(QComboBox& list, const QString& text) {
  list.setStyleSheet(!text.isEmpty() && isMaterial(text) ? kValidStyle : kInvalidStyle);
}

}  // namespace

void SourceWidget::setUpFilterTable() {
  QTableWidget& table = *ui_->filtersTableWidget;
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table.horizontalHeader()->setSectionsClickable(false);
  table.verticalHeader()->setSectionsClickable(false);
  table.setStyleSheet(kTableStyle);
  table.setItemDelegateForColumn(RemovalColumn, new DrawFirstColumnWithoutBorderDelegate(this));
  table.hide();
}

void SourceWidget::updateFilterTable() {
  QTableWidget& table = *ui_->filtersTableWidget;
  const std::vector<Filter>& filters = world_->filters;
  const bool tabled = filters.size() <= kTableRows;
  ui_->filtersLabel->setText(tabled ? tr("Filters")
                                    : tr("Filters: %1, none shown: this table lists at most %2. Their spectrum "
                                         "is computed, and they are edited in the project file.")
                                          .arg(filters.size())
                                          .arg(kTableRows));
  ui_->filtersLabel->setWordWrap(!tabled);
  ui_->addFilterButton->setEnabled(tabled);
  table.clearContents();
  table.setVisible(tabled && !filters.empty());
  table.setRowCount(tabled ? static_cast<int>(filters.size()) : 0);
  const QStringList symbols = elementSymbols();
  for (int row = 0; row < table.rowCount(); ++row) {
    const Filter& filter = filters[static_cast<std::size_t>(row)];

    auto* removal = new QPushButton;
    removal->setToolTip(tr("Remove filter"));
    removal->setIcon(QIcon(":/commonDark/delete.svg"));
    removal->setIconSize(QSize(kIconSide, kIconSide));
    removal->setStyleSheet(kRemovalStyle);
    connect(removal, &QPushButton::clicked, this, [this, row] { removeFilter(row); });
    table.setCellWidget(row, RemovalColumn, removal);

    auto* material = new QComboBox;
    useFieldFont(*material);
    material->setToolTip(tr("Select or type filter material"));
    material->setEditable(true);
    material->addItems(symbols);
    material->lineEdit()->setAlignment(Qt::AlignCenter);
    material->setStyleSheet(kMaterialStyle);
    table.setCellWidget(row, MaterialColumn, material);
    showMaterial(row, QString::fromStdString(filter.name));
    connect(material, &QComboBox::textActivated, this, [this, row](const QString& text) { setFilterMaterial(row, text); });
    connect(material, &QComboBox::editTextChanged, material,
            [material](const QString& text) { showValidity(*material, text); });

    auto* density = new SpinBox;
    useFieldFont(*density);
    density->setToolTip(tr("Set filter material density"));
    editor::setUp(*density, {spinbox::kPrefixWithCenti, QString("g/cm") + QChar(0x00B3), 0, kHighest, 3});
    density->setSingleStep(kDensityStep);
    density->setAlignment(Qt::AlignCenter);
    editor::setSilently(*density, material::kGramsPerCubicCentimetre.shown(filter.density));
    editor::onEdited(density, this, [this, row](double value) { editFilterDensity(row, value); });
    table.setCellWidget(row, DensityColumn, density);

    auto* thickness = new SpinBox;
    useFieldFont(*thickness);
    thickness->setToolTip(tr("Set filter thickness"));
    editor::setUp(*thickness, {spinbox::kPrefixWithCenti, "m", 0, kHighest, 2, true});
    thickness->setAlignment(Qt::AlignCenter);
    editor::setSilently(*thickness, filter.length);
    editor::onEdited(thickness, this, [this, row](double value) { editFilterThickness(row, value); });
    table.setCellWidget(row, ThicknessColumn, thickness);
  }
  table.resizeColumnsToContents();
  table.resizeRowsToContents();
  const QSize size = getTableWidgetFullSize(&table);
  table.setMinimumSize(size);
  table.setMaximumSize(size);
}

QComboBox* SourceWidget::materialField(int row) const {
  return qobject_cast<QComboBox*>(ui_->filtersTableWidget->cellWidget(row, MaterialColumn));
}

SpinBox* SourceWidget::filterField(int row, int column) const {
  return qobject_cast<SpinBox*>(ui_->filtersTableWidget->cellWidget(row, column));
}

// The text in the row's material field, without the entry the list adds for
// each confirmed text: the list keeps the element symbols only.
void SourceWidget::showMaterial(int row, const QString& text) {
  QComboBox* list = materialField(row);
  if (!list) return;
  const QSignalBlocker blocker(list);
  const int symbols = static_cast<int>(elements().getElementNames().size()) - 1;
  while (list->count() > symbols) list->removeItem(list->count() - 1);
  const int index = list->findText(text);
  if (index >= 0) list->setCurrentIndex(index);
  // A name longer than the field holds shows by its ends, read-only.
  editor::showWhole(*list->lineEdit(), text);
}

void SourceWidget::setFilterMaterial(int row, const QString& text) {
  const std::vector<Filter>& filters = world_->filters;
  if (row < 0 || row >= static_cast<int>(filters.size())) return;
  const auto stored = [this, row] {
    return QString::fromStdString(world_->filters[static_cast<std::size_t>(row)].name);
  };
  // The list confirms a typed text more than once; the material the filter
  // has already changes nothing.
  if (text.isEmpty() || text == stored()) {
    showMaterial(row, stored());
    return;
  }
  QComboBox* list = materialField(row);
  if (list) list->setStyleSheet(kMaterialStyle);
  if (!isMaterial(text)) {
    showMaterial(row, stored());
    KVR_LOG(info) << "Filter " << row << " invalid composition!";
    if (list) showTipSoon(list, tr("Composition ") + text + tr(" isn't valid."));
    return;
  }
  const std::string name = text.toStdString();
  const bool element = elements().isElement(name);
  const double density = element ? elements().density(elements().getAtomicNumber(name)) : 0.0;
  const WorldAccessor::Applied applied = WorldAccessor::change(*world_, [row, &name, element, density](World& w) {
    if (row >= static_cast<int>(w.filters.size())) return;
    Filter& filter = w.filters[static_cast<std::size_t>(row)];
    filter.name = name;
    if (element) filter.density = density;
  });
  if (row >= static_cast<int>(world_->filters.size())) return;
  showMaterial(row, stored());
  SpinBox* densityField = filterField(row, DensityColumn);
  if (!densityField) return;
  editor::setSilently(*densityField,
                      material::kGramsPerCubicCentimetre.shown(world_->filters[static_cast<std::size_t>(row)].density));
  if (applied != WorldAccessor::Applied::Done) return;
  showTipSoon(densityField, element ? tr("Density automatically imported.") : tr("Density unknown. Specify it manually."));
}

void SourceWidget::addFilter() {
  WorldAccessor::change(*world_, [](World& w) { w.filters.push_back(newFilter()); });
  updateFilterTable();
}

void SourceWidget::removeFilter(int row) {
  if (row < 0 || row >= static_cast<int>(world_->filters.size())) return;
  WorldAccessor::change(*world_, [row](World& w) {
    if (row < static_cast<int>(w.filters.size())) w.filters.erase(w.filters.begin() + row);
  });
  updateFilterTable();
}

void SourceWidget::editFilterDensity(int row, double gramsPerCubicCentimetre) {
  editFilterValue(row, DensityColumn, gramsPerCubicCentimetre, [](Filter& filter) -> double& { return filter.density; },
                  material::kGramsPerCubicCentimetre);
}

void SourceWidget::editFilterThickness(int row, double metres) {
  editFilterValue(row, ThicknessColumn, metres, [](Filter& filter) -> double& { return filter.length; }, {0});
}

// The field shows the World's value afterwards, in its unit: the new one, or
// the stored one after a refusal.
void SourceWidget::editFilterValue(int row, int column, double shown, double& (*value)(Filter&), editor::ShownUnit unit) {
  if (row < 0 || row >= static_cast<int>(world_->filters.size())) return;
  const double newValue = unit.stored(shown);
  WorldAccessor::change(*world_, [row, newValue, value](World& w) {
    if (row < static_cast<int>(w.filters.size())) value(w.filters[static_cast<std::size_t>(row)]) = newValue;
  });
  if (row >= static_cast<int>(world_->filters.size())) return;
  if (SpinBox* field = filterField(row, column))
    editor::setSilently(*field, unit.shown(readThrough(value, world_->filters[static_cast<std::size_t>(row)])));
}
