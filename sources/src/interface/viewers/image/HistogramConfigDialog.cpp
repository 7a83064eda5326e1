#include "interface/viewers/image/HistogramConfigDialog.h"

#include <QIntValidator>

#include <cfloat>
#include <cmath>
#include <limits>

#include "interface/widgets/DialogSeam.h"
#include "ui_HistogramConfigDialog.h"

namespace {

QString edgeText(float edge) { return QString::number(edge, 'g', 6); }

// QString::toDouble takes "inf" and "nan", and a finite double may still lie
// beyond single precision, which the getters hand out: neither is an edge.
bool readEdge(const QString& text, float& edge) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !(std::fabs(value) <= FLT_MAX)) return false;
  edge = static_cast<float>(value);
  return true;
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

int HistogramConfigDialog::getNbBins() const { return ui_->nbBinsLineEdit->text().toInt(nullptr, 10); }

float HistogramConfigDialog::getLowEdge() const {
  return static_cast<float>(ui_->lowEdgeLineEdit->text().toDouble());
}

float HistogramConfigDialog::getHighEdge() const {
  return static_cast<float>(ui_->highEdgeLineEdit->text().toDouble());
}

bool HistogramConfigDialog::isAutoEdgeConfig() const { return ui_->autoEdgeConfigCheckBox->isChecked(); }

void HistogramConfigDialog::accept() {
  float low = 0;
  float high = 0;
  if (!readEdge(ui_->lowEdgeLineEdit->text(), low)) {
    dialogs::warning(this, tr("Warning"), tr("Invalid low edge value format"));
    return;
  }
  if (!readEdge(ui_->highEdgeLineEdit->text(), high)) {
    dialogs::warning(this, tr("Warning"), tr("Invalid high edge value format"));
    return;
  }
  // Compared as the getters hand them out: two texts that differ only
  // beyond single precision give one edge.
  if (!(low < high)) {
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
