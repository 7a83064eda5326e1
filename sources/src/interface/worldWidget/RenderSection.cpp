/*
 * Fills the colour, opacity and display mode widgets of a form from a body in the World and writes
 * the user's choices back. The three edit methods share one path: check that the body still
 * exists, hand an edit to changeBody, refill the widgets from the World, then emit a signal if the
 * change was taken. Because the refill reads the World, a refused change puts the widget back to
 * the stored value.
 */
#include "interface/worldWidget/RenderSection.h"

#include <QColor>
#include <QSignalBlocker>

#include <utility>

#include "interface/widgets/DialogSeam.h"
#include "interface/worldWidget/EditorPage.h"
#include "ui_ComponentForm.h"
#include "world/World.h"
#include "world/sample/ObjectSample.h"

namespace {

constexpr float kChannelMaximum = 255.0f;

// Truncates rather than rounds: 0.5 gives 127.5 and so 127.
int channel(float fraction) { return static_cast<int>(fraction * kChannelMaximum); }

}  // namespace

// The page is the QObject parent and deletes the section with itself. The form, the World and the
// title's characters are not copied, so they must outlive it.
RenderSection::RenderSection(Ui::ComponentForm& ui, const World* world, SampleBody body, QWidget* page,
                             const char* colorTitle)
    : QObject(page), ui_(ui), world_(world), body_(std::move(body)), page_(page),
      colorTitle_(colorTitle ? colorTitle : QT_TRANSLATE_NOOP("ComponentWidget", "Select component color")) {
  connect(ui_.colorButton, &QPushButton::clicked, this, &RenderSection::selectColor);

  QComboBox& modes = *ui_.renderingComboBox;
  modes.addItem(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Solid")), 0);
  modes.addItem(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Wireframe")), 1);
  modes.addItem(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Point cloud")), 2);
  // QComboBox::activated fires only on a user's choice, whereas the slider's valueChanged below
  // also fires on setValue, so showOpacity has to block it.
  connect(&modes, QOverload<int>::of(&QComboBox::activated), this, &RenderSection::setDisplayMode);
  for (QWidget* shown : {static_cast<QWidget*>(ui_.renderingLabel), static_cast<QWidget*>(ui_.renderingComboBox),
                         static_cast<QWidget*>(ui_.transparencyLabel), static_cast<QWidget*>(ui_.transparencySlider)})
    shown->show();
  connect(ui_.transparencySlider, &QSlider::valueChanged, this, &RenderSection::setOpacity);
  updateUI();
}

void RenderSection::updateUI() {
  const ObjectSample* object = objectOf(body_, *world_);
  const glm::vec4 color = object ? object->color : glm::vec4(1.0f);
  ui_.colorButton->setStyleSheet(colorStyle(color));
  const int mode = object ? object->displayMode : 0;
  // Row and mode agree because the constructor adds 0, 1 and 2 in that order. Another stored mode
  // is shown as row 0 but left unchanged in the World.
  editor::setSilently(*ui_.renderingComboBox, mode >= 0 && mode <= 2 ? mode : 0);
  showOpacity(color.a);
}

// The slider follows the alpha without storing it again.
void RenderSection::showOpacity(float alpha) {
  const QSignalBlocker blocker(ui_.transparencySlider);
  ui_.transparencySlider->setValue(channel(alpha));
}

QString RenderSection::colorStyle(const glm::vec4& color) {
  QStringList channels;
  for (int i = 0; i < 4; ++i) channels << QString::number(color[i] * kChannelMaximum, 'g', 6);
  return "QPushButton { background-color: rgba(" + channels.join(",") + "); }";
}

void RenderSection::selectColor() {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  // Read only before the dialog opens; changeBody looks the body up again afterwards, so no
  // pointer into the World is used across the dialog.
  const glm::vec4& c = object->color;
  const QColor start(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
  const QColor chosen =
      dialogs::getColor(start, page_, componentText(colorTitle_), QColorDialog::ShowAlphaChannel);
  // An unchanged choice must not be stored: a red of 0.5 opens as 127 and would come back as
  // 127/255, about 0.498.
  if (!chosen.isValid() || chosen == start) return;
  const glm::vec4 color = glm::vec4(chosen.red(), chosen.green(), chosen.blue(), chosen.alpha()) / kChannelMaximum;
  const bool changed = changeBody(*world_, body_, [color](ObjectSample& o) { o.color = color; });
  updateUI();
  if (changed) emit colorChange();
}

void RenderSection::setOpacity(int value) {
  if (!reachOrDisable(body_, *world_, page_)) return;
  // Slider value 51 becomes alpha 0.2; red, green and blue keep their stored values.
  const float alpha = static_cast<float>(value) / kChannelMaximum;
  const bool changed = changeBody(*world_, body_, [alpha](ObjectSample& o) { o.color.a = alpha; });
  updateUI();
  if (changed) emit colorChange();
}

void RenderSection::setDisplayMode(int index) {
  if (!reachOrDisable(body_, *world_, page_)) return;
  const int mode = ui_.renderingComboBox->itemData(index).toInt();
  const bool changed = changeBody(*world_, body_, [mode](ObjectSample& o) { o.displayMode = mode; });
  updateUI();
  if (changed) emit displayModeChange();
}
