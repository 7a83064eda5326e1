#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"

#include <QEvent>

#include <initializer_list>

#include "common/core/UserMessage.h"
#include "interface/viewers/scene3d/PositiveDoubleValidator.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/StatusFields.h"
#include "ui_Viewer3dSettingsForm.h"

namespace {

QString colorStyle(const char* pattern, const QColor& color) {
  return QString(pattern).arg(color.red()).arg(color.green()).arg(color.blue());
}

// The button's style while and after picking.
QString pickedStyle(const QColor& color) { return colorStyle("background-color: rgb(%1, %2, %3);", color); }

void fillField(QLineEdit* field, double value, const SizeRange& range) {
  field->setValidator(new PositiveDoubleValidator(field, range));
  field->setText(QString::number(value, 'g', 6));
}

}  // namespace

Viewer3dSettingsWidget::Viewer3dSettingsWidget(QWidget* parent, double* lineWidth, double* pointSize,
                                               QColor& backgroundColorTop, QColor& backgroundColorBottom,
                                               const DrawableSizes& drawable)
    : QDialog(parent), ui_(std::make_unique<Ui::Viewer3dSettingsForm>()), lineWidth_(lineWidth),
      pointSize_(pointSize), drawable_(drawable), top_(&backgroundColorTop), bottom_(&backgroundColorBottom),
      openingTop_(backgroundColorTop), openingBottom_(backgroundColorBottom) {
  ui_->setupUi(this);
  const char* const openingStyle = "QPushButton{ background-color: rgb(%1, %2, %3); }";
  ui_->topColorButton->setStyleSheet(colorStyle(openingStyle, *top_));
  ui_->bottomColorButton->setStyleSheet(colorStyle(openingStyle, *bottom_));

  connect(ui_->topColorButton, &QPushButton::clicked, this, [this] { pickColor(Edge::Top); });
  connect(ui_->bottomColorButton, &QPushButton::clicked, this, [this] { pickColor(Edge::Bottom); });
  connect(ui_->okButton, &QPushButton::clicked, this, &Viewer3dSettingsWidget::onOk);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &Viewer3dSettingsWidget::reject);

  fillField(ui_->lineWidthLineEdit, *lineWidth_, drawable_.lineWidth);
  fillField(ui_->pointSizeLineEdit, *pointSize_, drawable_.pointSize);
  showUnwiredControls();
}

// The view does not take these yet: shown, like the Axes and Lighting groups,
// but not usable. Every control says so itself, the groups' too: a control's
// own tip would stand in front of its group's.
void Viewer3dSettingsWidget::showUnwiredControls() {
  const QString noEffect = tr("This setting has no effect yet.");
  for (QWidget* control : std::initializer_list<QWidget*>{
           ui_->label_9, ui_->FOVColorButton, ui_->label_10, ui_->detectorColorButton, ui_->label_11,
           ui_->occlusionRatioSpinBox, ui_->label_12, ui_->maxPeelsSpinBox, ui_->groupBox_3, ui_->groupBox_4}) {
    control->setEnabled(false);
    control->setToolTip(noEffect);
    for (QWidget* inner : control->findChildren<QWidget*>()) inner->setToolTip(noEffect);
  }
}

Viewer3dSettingsWidget::~Viewer3dSettingsWidget() = default;

// The picked colour goes out with the other edge's colour as the host has it
// now, so that a colour accepted earlier in the other picker is not undone.
void Viewer3dSettingsWidget::emitColors(Edge edge, const QColor& color) {
  if (edge == Edge::Top)
    emit backgroundColorModified(color, *bottom_);
  else
    emit backgroundColorModified(*top_, color);
}

void Viewer3dSettingsWidget::pickColor(Edge edge) {
  QColor& own = edge == Edge::Top ? *top_ : *bottom_;
  QPushButton* button = edge == Edge::Top ? ui_->topColorButton : ui_->bottomColorButton;
  const QString title = edge == Edge::Top ? tr("Select top background color") : tr("Select bottom background color");
  const std::optional<QColor> picked = dialogs::getColorWithPreview(own, this, title, [&](const QColor& color) {
    button->setStyleSheet(pickedStyle(color));
    emitColors(edge, color);
  });
  if (!picked) {
    // Undoes the preview on the button and in the host's view.
    button->setStyleSheet(pickedStyle(own));
    emitColors(edge, own);
    return;
  }
  // The last preview has already carried this colour to the host's view.
  own = *picked;
}

std::optional<double> Viewer3dSettingsWidget::typedSize(const QLineEdit* field, const SizeRange& range,
                                                       const QString& refusal) {
  const std::optional<double> typed = PositiveDoubleValidator::numberOf(field->text());
  if (typed && range.holds(*typed)) return typed;
  const QString quoted = QString::fromStdString(kvr::excerpt(field->text().toStdString()));
  dialogs::critical(this, tr("Error"),
                    refusal.arg(quoted, statusfields::figureNumber(range.lowest), statusfields::figureNumber(range.highest)));
  return std::nullopt;
}

// Each value is handed back once it is one the view draws: the host applies
// them after an accepted dialog.
void Viewer3dSettingsWidget::onOk() {
  const std::optional<double> width = typedSize(
      ui_->lineWidthLineEdit, drawable_.lineWidth,
      tr("'%1' is no line width: type a number from %2 to %3, the widths in pixels the graphics driver draws."));
  if (!width) return;
  const std::optional<double> size = typedSize(
      ui_->pointSizeLineEdit, drawable_.pointSize,
      tr("'%1' is no point size: type a number from %2 to %3, the sizes in pixels the graphics driver draws."));
  if (!size) return;
  *lineWidth_ = *width;
  *pointSize_ = *size;
  accept();
}

// Cancel, Escape and the window's close button all land here: the view gets
// back the background it had when the dialog opened.
void Viewer3dSettingsWidget::reject() {
  QDialog::reject();
  *top_ = openingTop_;
  *bottom_ = openingBottom_;
  emit backgroundColorModified(openingTop_, openingBottom_);
}

void Viewer3dSettingsWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The form's texts include the tool tips the unwired controls replace.
    showUnwiredControls();
    return;
  }
  QDialog::changeEvent(event);
}
