/*
 * Rebuilds the mesh rows of the component form from the body's mesh map and takes a mesh out of
 * the body when its button is clicked. updateMeshTable empties the table and fills it again from
 * the World, and statusWidget supplies the first cell of each row. That cell's remove button leads
 * to removeMesh, which changes the body, refills the table and then emits objectsChange. The body
 * is looked up again on each call, so no pointer to it is kept between fills. The constructor
 * prepares only the header and the one animation that all loading rows share; the rows appear with
 * the first updateMeshTable.
 */
#include "interface/worldWidget/MeshTable.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMovie>

#include <algorithm>
#include <utility>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DrawFirstColumnWithoutBorderDelegate.h"
#include "interface/widgets/WidgetHelpers.h"
#include "ui_ComponentForm.h"
#include "world/sample/ObjectSample.h"
#include "world/sample/SampleComponent.h"
#include "world/World.h"

namespace {

// kStatus cells hold a widget, the other columns hold plain items.
enum Column { kStatus = 0, kTriangles = 1, kVertices = 2, kFile = 3 };

constexpr int kIconSide = 25;
constexpr int kLoaderWidth = 32;
const char* const kRemoveButtonStyle =
    "QPushButton{ border-width: 0px; background-color: rgba(0,0,0,0); padding-left:3px; padding-right:3px; "
    "padding-top:3px; padding-bottom:3px; }";

QTableWidgetItem* centred(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

const QString MeshTable::kHeaderStyle = "QHeaderView::section:horizontal:first{border: 0px solid transparent;}";
// A style sheet replaces the one set before, so this one is joined with kHeaderStyle when used, or
// the header would lose its look.
const QString MeshTable::kErrorStyle = "QTableView { background: rgb(125, 18, 20); }";

MeshTable::MeshTable(Ui::ComponentForm& ui, const World* world, SampleBody body, std::string name, QWidget* page)
    : QObject(page),
      ui_(ui),
      world_(world),
      body_(std::move(body)),
      name_(std::move(name)),
      page_(page),
      loader_(new QMovie(":/commonDark/loader.gif", QByteArray(), page)) {
  // A loop count of -1 means the movie repeats for ever; any other count ends, so it is started
  // again each time it finishes.
  if (loader_->loopCount() != -1) connect(loader_, &QMovie::finished, loader_, &QMovie::start);
  loader_->start();
  QHeaderView& header = *ui_.meshFilesTableWidget->horizontalHeader();
  header.setSectionResizeMode(kStatus, QHeaderView::ResizeToContents);
  for (int column : {kTriangles, kVertices, kFile}) header.setSectionResizeMode(column, QHeaderView::Stretch);
  header.setSectionsClickable(false);
  ui_.meshFilesTableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The caller hands the widget to the table, which then owns it. The button keeps its own copy of
// the path, which stays valid when the map entry it came from is erased.
QWidget* MeshTable::statusWidget(const boost::filesystem::path& path, bool loaded) {
  if (loaded) {
    auto* remove = new QPushButton;
    remove->setToolTip(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Remove mesh")));
    remove->setIcon(QIcon(":/commonDark/delete.svg"));
    remove->setIconSize(QSize(kIconSide, kIconSide));
    remove->setText(QString());
    remove->setStyleSheet(kRemoveButtonStyle);
    connect(remove, &QPushButton::clicked, this, [this, path] { removeMesh(path); });
    return remove;
  }
  auto* label = new QLabel;
  label->setScaledContents(true);
  label->setAlignment(Qt::AlignCenter);
  label->setMaximumWidth(kLoaderWidth);
  // Shows the current frame at once; otherwise the label would stay blank until the next frame
  // change.
  label->setPixmap(loader_->currentPixmap());
  // The label is the context: the connection ends with it.
  connect(loader_, &QMovie::frameChanged, label, [this, label] { label->setPixmap(loader_->currentPixmap()); });
  return label;
}

void MeshTable::updateMeshTable() {
  QTableWidget& table = *ui_.meshFilesTableWidget;
  table.clearContents();
  // Removing the rows lets the old cell widgets go (later: a remove button
  // may be the one being clicked).
  table.setRowCount(0);
  // The rows are already gone here, so a body that can't be reached leaves an empty table.
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  const bool userMeshes = typeOf(body_, *world_) == int32_t(SampleComponentType::userMeshes);
  // Set both ways, so the parts come back when the body is again one of user meshes.
  for (QWidget* part : {static_cast<QWidget*>(ui_.meshesLabel), static_cast<QWidget*>(ui_.addMeshButton),
                        static_cast<QWidget*>(&table)})
    part->setVisible(userMeshes);
  if (!userMeshes) return;

  // The rows must exist before items are set, since the table accepts none outside its row count.
  table.setRowCount(static_cast<int>(object->meshes.size()));
  int row = 0;
  for (const auto& [path, mesh] : object->meshes) {
    auto* file = new QTableWidgetItem(QString::fromStdString(path.filename().string()));
    file->setToolTip(plainToolTip(QString::fromStdString(path.string())));
    table.setItem(row, kFile, file);
    table.setItem(row, kTriangles, centred(QString::number(mesh->triangles.size())));
    table.setItem(row, kVertices, centred(QString::number(mesh->points.size())));
    table.setCellWidget(row, kStatus, statusWidget(path, mesh->loaded));
    ++row;
  }
  const auto errors = world_->getErrors();
  // The key is the prefix with the name joined directly: a body "Case" gives
  // "objectSample.meshListCase".
  const bool missing = errors.count("objectSample.meshList" + name_) > 0;
  table.setStyleSheet(missing ? kErrorStyle + kHeaderStyle : kHeaderStyle);
  // The table neither owns nor deletes its column delegate, so the one from the last fill is
  // deleted here, after its replacement is in place.
  QAbstractItemDelegate* previous = table.itemDelegateForColumn(kStatus);
  table.setItemDelegateForColumn(kStatus, new DrawFirstColumnWithoutBorderDelegate(page_));
  delete previous;
  // Equal minimum and maximum height fix the table to its full content; this is measured after the
  // rows and style are set, as both affect it.
  const int height = getTableWidgetFullSize(&table).height();
  table.setMinimumHeight(height);
  table.setMaximumHeight(height);
  // The stretched columns share the page's width equally: each gets at least
  // what the widest of their headers needs, in any language ("Chemin du fichier").
  const QHeaderView& header = *table.horizontalHeader();
  int fitted = 0, stretched = 0, widest = 0;
  for (int column = 0; column < table.columnCount(); ++column) {
    if (header.sectionResizeMode(column) == QHeaderView::Stretch) {
      ++stretched;
      widest = std::max(widest, header.sectionSizeHint(column));
    } else {
      fitted += std::max(header.sectionSizeHint(column), header.sectionSize(column));
    }
  }
  // For example, a frame of 1, a status column of 40 and a widest header of 120 over three
  // stretched columns give 2 + 40 + 360 = 402.
  table.setMinimumWidth(2 * table.frameWidth() + fitted + stretched * widest);
}

void MeshTable::removeMesh(const boost::filesystem::path& path) {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  // An undo since the table was filled may have taken the mesh away already.
  if (!object->hasMesh(path)) {
    // Only the display was out of date: the body is unchanged, so no signal is sent.
    updateMeshTable();
    return;
  }
  // When the change doesn't go through, the rows still match the body and nothing is announced.
  if (!changeBody(*world_, body_, [&path](ObjectSample& o) { o.removeMesh(path); })) return;
  updateMeshTable();
  emit objectsChange();
}
