#include "interface/viewers/image/HistogramConfigDialog.h"

#include <QIntValidator>

#include <cfloat>
#include <limits>
#include <optional>

#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBoxText.h"
#include "ui_HistogramConfigDialog.h"

namespace {

QString edgeText(float edge) { return QString::number(edge, 'g', 6); }

// Typed numbers are read as every numeric field reads them. An edge is a
// single-precision number, which the getters hand out; a count of bins a
// positive int.
const spinbox::NumberField kEdge{{spinbox::kShorter, {}}, 5, {-FLT_MAX, FLT_MAX, std::nullopt, std::nullopt}};
const spinbox::NumberField kBins{{spinbox::kInteger, {}}, 5, {1, std::numeric_limits<int>::max(), std::nullopt, std::nullopt}};

// The edge a text names; nothing, with why, for one that is none.
std::optional<float> readEdge(const QString& text, QString& why) {
  const spinbox::ParsedText read = spinbox::readText(text, kEdge);
  why = read.message;
  if (!read.accepted) return std::nullopt;
  return static_cast<float>(read.value);
}

}  // namespace

HistogramConfigDialog::HistogramConfigDialog(int nbBins, bool autoEdges, float autoLowEdge, float autoHighEdge,
                                             float lowEdge, float highEdge, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::HistogramConfigDialog>()), autoLowEdge_(autoLowEdge),
      autoHighEdge_(autoHighEdge) {
  ui_->setupUi(this);
  ui_->nbBinsLineEdit->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), ui_->nbBinsLineEdit));
  ui_->nbBinsLineEdit->setText(QString::number(nbBins));
  ui_->autoEdgeConfigCheckBox->setChecked(autoEdges);
  ui_->lowEdgeLineEdit->setEnabled(!autoEdges);
  ui_->highEdgeLineEdit->setEnabled(!autoEdges);
  connect(ui_->autoEdgeConfigCheckBox, &QCheckBox::clicked, this, &HistogramConfigDialog::onAutoEdgesClicked);
  ui_->lowEdgeLineEdit->setText(edgeText(lowEdge));
  ui_->highEdgeLineEdit->setText(edgeText(highEdge));
}

HistogramConfigDialog::~HistogramConfigDialog() = default;

int HistogramConfigDialog::getNbBins() const {
  const spinbox::ParsedText read = spinbox::readText(ui_->nbBinsLineEdit->text(), kBins);
  return read.accepted ? static_cast<int>(read.value) : 0;
}

float HistogramConfigDialog::getLowEdge() const {
  QString why;
  return readEdge(ui_->lowEdgeLineEdit->text(), why).value_or(0.f);
}

float HistogramConfigDialog::getHighEdge() const {
  QString why;
  return readEdge(ui_->highEdgeLineEdit->text(), why).value_or(0.f);
}

bool HistogramConfigDialog::isAutoEdgeConfig() const { return ui_->autoEdgeConfigCheckBox->isChecked(); }

void HistogramConfigDialog::accept() {
  // The warning says why, quoting what was typed, where there is a text.
  const auto refuse = [this](const QString& what, const QString& why) {
    dialogs::warning(this, tr("Warning"), why.isEmpty() ? what : what + "\n" + why);
  };
  QString why;
  const std::optional<float> low = readEdge(ui_->lowEdgeLineEdit->text(), why);
  if (!low) return refuse(tr("Invalid low edge value format"), why);
  const std::optional<float> high = readEdge(ui_->highEdgeLineEdit->text(), why);
  if (!high) return refuse(tr("Invalid high edge value format"), why);
  // Compared as the getters hand them out: two texts that differ only
  // beyond single precision give one edge.
  if (!(*low < *high)) {
    dialogs::warning(this, tr("Warning"), tr("Low edge should be lower than high edge"));
    return;
  }
  QDialog::accept();
}

void HistogramConfigDialog::onAutoEdgesClicked(bool checked) {
  if (checked) {
    ui_->lowEdgeLineEdit->setText(edgeText(autoLowEdge_));
    ui_->highEdgeLineEdit->setText(edgeText(autoHighEdge_));
  }
  ui_->lowEdgeLineEdit->setEnabled(!checked);
  ui_->highEdgeLineEdit->setEnabled(!checked);
}
