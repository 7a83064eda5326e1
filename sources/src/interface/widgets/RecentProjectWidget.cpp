/*
 * Fills one entry of a project list from a file path and keeps its texts current across language
 * changes. setProjectFile gets the name and the creation date from the two free functions and
 * writes them to the labels of the generated form. The path has no field of its own:
 * projectFilePath reads it back from its label, and changeEvent uses that to build the entry
 * again.
 */
#include "interface/widgets/RecentProjectWidget.h"

#include "ui_RecentProjectForm.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPixmap>

#include "interface/widgets/WidgetHelpers.h"

#include <algorithm>

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy-hh:mm");
const QString kAutosaveMarker = QStringLiteral(".autosave_");
}  // namespace

QString recentProjectName(const QString& path) {
  const QFileInfo file(path);
  // For example ".../foam/.autosave_x" gives "foam (autosave copy)", while "scan.v2.vexa" gives
  // "scan.v2".
  if (file.fileName().startsWith(kAutosaveMarker))
    return RecentProjectWidget::tr("%1 (autosave copy)").arg(file.absoluteDir().dirName());
  return file.completeBaseName();
}

QDateTime projectCreationTime(const QString& path) {
  const QFileInfo file(path);
  const QDateTime folder = QFileInfo(file.absolutePath()).birthTime();
  const QDateTime own = file.birthTime();
  // std::min is reached only with two valid dates. If one birth time is missing the other stands
  // alone, and with neither the result is invalid.
  if (!folder.isValid()) return own;
  if (!own.isValid()) return folder;
  return std::min(folder, own);
}

RecentProjectWidget::RecentProjectWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::RecentProjectForm>()) {
  ui_->setupUi(this);
}

RecentProjectWidget::~RecentProjectWidget() = default;

void RecentProjectWidget::setProjectFile(const QString& path) {
  const QFileInfo file(path);
  ui_->creationDateLabel->setText(projectCreationTime(path).toString(kDateFormat));
  ui_->modificationDateLabel->setText(file.lastModified().toString(kDateFormat));

  const QString name = recentProjectName(path);
  ScrollLabel* nameLabel = ui_->projectNameLabel;
  nameLabel->setText(name);
  nameLabel->setFontSize(11);
  nameLabel->setBold(true);
  // A name too long for the entry ends in an ellipsis; the tool tip gives the whole path.
  nameLabel->setToolTip(plainToolTip(path));
  nameLabel->setScrolling(false);
  // Eliding needs both this mode and scrolling turned off, as ScrollLabel::isElided checks.
  nameLabel->setElideMode(Qt::ElideRight);
  // Has to follow setFontSize and setBold, which both set the label's minimum width anew from its
  // font and would overwrite the 150.
  nameLabel->setMinimumWidth(150);

  ScrollLabel* pathLabel = ui_->projectPathLabel;
  pathLabel->setText(path);
  pathLabel->setFontSize(7);
  pathLabel->setToolTip(plainToolTip(path));
  pathLabel->setScrolling(false);
  pathLabel->setElideMode(Qt::ElideMiddle);

  setToolTip(plainToolTip(tr("Open project ") + name));
}

void RecentProjectWidget::setProjectOpened(bool opened) {
  ui_->label->setPixmap(QPixmap(opened ? ":/commonDark/projectOpened.svg" : ":/commonDark/project.svg"));
  setEnabled(!opened);
}

QString RecentProjectWidget::projectFilePath() const { return ui_->projectPathLabel->text(); }

// A ScrollLabel's size hint asks for room for its whole text, so a long path would widen the
// entry; the minimum hint does not grow with the text.
QSize RecentProjectWidget::sizeHint() const { return {minimumSizeHint().width(), QWidget::sizeHint().height()}; }

void RecentProjectWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The entry's tool tip is built from a translated text too.
    const QString path = projectFilePath();
    // Filling the entry again also reads its dates from disk and words an autosave copy's name in
    // the new language.
    if (!path.isEmpty()) setProjectFile(path);
  }
  QWidget::changeEvent(event);
}
