// Screenshots of the program's look: every icon in the dark theme (16 and 32
// pixels, enabled and disabled) beside the styled widgets and the pictures,
// and the splash with the progress bar and version label the program puts on it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "interface/resources/ResourceNames.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

namespace {

// Stands in for the program's application style, which draws a disabled icon
// as a grey of 0.12 R + 0.236 G + 0.044 B with its alpha kept.
class DisabledIconsGrey : public QProxyStyle {
public:
  // The style is asked for this pixmap when an icon has none of its own for the wanted mode, so
  // the disabled buttons and tabs of the gallery get their look here. It works on a copy of the
  // pixmap and leaves the icon itself unchanged.
  QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override {
    if (mode != QIcon::Disabled) return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    // Format_ARGB32 gives 32-bit pixels with colours not multiplied by alpha. The cast of each
    // scan line to QRgb needs that layout, and the weights would darken half-transparent edges
    // twice on premultiplied pixels.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The weights add up to 0.4, so the result stays within a byte without clamping and even
        // white comes out dark. The accent #E2733C (226, 115, 60) gives 27.12 + 27.14 + 2.64 =
        // 56.9, cut to 56.
        const int grey = int(0.12 * qRed(line[x]) + 0.236 * qGreen(line[x]) + 0.044 * qBlue(line[x]));
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
    return QPixmap::fromImage(image);
  }
};

// Style and style sheet belong to the whole application, so the fixture sets them before a test
// builds its widgets and puts plain ones back afterwards, lest they leak into other tests of the
// same process.
class ResourceGallery : public kvr::test::DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be checked again
    // here before the application is touched.
    if (IsSkipped()) return;
    QFile sheet(":/dark.qss");
    ASSERT_TRUE(sheet.open(QFile::ReadOnly | QFile::Text));
    // The application takes ownership of the style. It is set before the sheet, which is then laid
    // over it.
    QApplication::setStyle(new DisabledIconsGrey);
    qApp->setStyleSheet(QTextStream(&sheet).readAll());
  }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    // A QProxyStyle without a base falls back on the platform's default style. Setting it also
    // deletes the DisabledIconsGrey installed by SetUp.
    QApplication::setStyle(new QProxyStyle);
  }
};

// The button has no parent yet; the layout it is added to gives it one, and with it an owner. When
// `enabled` is false the icon is painted in Disabled mode, which goes through the fixture's style.
QToolButton* iconButton(const QIcon& icon, bool enabled) {
  auto* button = new QToolButton;
  button->setIcon(icon);
  button->setIconSize(QSize(32, 32));
  button->setAutoRaise(true);
  button->setEnabled(enabled);
  return button;
}

// One icon: 16 pixels, then 32 pixels enabled and disabled, over its name.
QWidget* iconCell(const QString& name) {
  auto* cell = new QWidget;
  auto* grid = new QGridLayout(cell);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(2);
  const QIcon icon(name);
  auto* small = new QLabel;
  small->setPixmap(icon.pixmap(16, 16));
  grid->addWidget(small, 0, 0);
  grid->addWidget(iconButton(icon, true), 0, 1);
  grid->addWidget(iconButton(icon, false), 0, 2);
  // The name without folder and last suffix: ":/commonDark/save.svg" is labelled "save", one of
  // the texts passed with the screenshot.
  auto* label = new QLabel(QFileInfo(name).completeBaseName());
  QFont font = label->font();
  font.setPointSize(7);
  label->setFont(font);
  grid->addWidget(label, 1, 0, 1, 3, Qt::AlignHCenter);
  return cell;
}

QGroupBox* iconsBox() {
  auto* box = new QGroupBox("Icons");
  auto* grid = new QGridLayout(box);
  grid->setSpacing(0);
  int k = 0;
  for (const kvr::test::ListedResource& r : kvr::test::listedResources(".svg"))
    if (r.name.startsWith(":/commonDark/")) {
      // Ten cells to a row: k = 23 lands in row 2, column 3. k advances only for icons of the dark
      // theme, so the skipped ones leave no holes.
      grid->addWidget(iconCell(r.name), k / 10, k % 10);
      ++k;
    }
  return box;
}

// Shows widgets in contrasting states (enabled and disabled, checked and unchecked, a selected
// row), so that the sheet's rules for each can be seen in one picture.
QWidget* controlsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* run = new QPushButton(QIcon(":/commonDark/new.svg"), "New project");
  run->setIconSize(QSize(24, 24));
  grid->addWidget(run, 0, 0);
  auto* disabled = new QPushButton(QIcon(":/commonDark/open.svg"), "Open project");
  disabled->setIconSize(QSize(24, 24));
  disabled->setEnabled(false);
  grid->addWidget(disabled, 0, 1);
  auto* lock = new QPushButton(QIcon(":/commonDark/lock.svg"), "Unlink scales");
  // Must come before setChecked, which does nothing on a button that is not checkable.
  lock->setCheckable(true);
  lock->setChecked(true);
  grid->addWidget(lock, 0, 2);
  auto* average = new QCheckBox("Average");
  average->setChecked(true);
  grid->addWidget(average, 1, 0);
  grid->addWidget(new QCheckBox("Log image"), 1, 1);
  auto* off = new QCheckBox("Disabled");
  off->setEnabled(false);
  grid->addWidget(off, 1, 2);
  auto* spin = new QDoubleSpinBox;
  // Within the default range of 0 to 99.99; the default two decimals make it read "25.40 mm".
  spin->setValue(25.4);
  spin->setSuffix(" mm");
  grid->addWidget(spin, 2, 0);
  auto* combo = new QComboBox;
  combo->addItem(QIcon(":/commonDark/custom.svg"), "<custom>");
  combo->addItem(QIcon(":/commonDark/lock.svg"), "sCMOS 6.5um");
  combo->addItem(QIcon(":/commonDark/user.svg"), "My camera");
  // Picks "sCMOS 6.5um", so that this entry is the one visible in the closed box.
  combo->setCurrentIndex(1);
  grid->addWidget(combo, 2, 1);
  grid->addWidget(new QLineEdit("water_sphere_cone"), 2, 2);
  auto* progress = new QProgressBar;
  progress->setValue(60);
  grid->addWidget(progress, 3, 0, 1, 2);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setValue(35);
  grid->addWidget(slider, 3, 2);
  auto* table = new QTableWidget(4, 3);
  table->setHorizontalHeaderLabels({"Energy (keV)", "Photons", "Weight"});
  const char* cells[4][3] = {{"20", "1.2e+9", "0.12"}, {"40", "3.4e+9", "0.34"}, {"60", "2.9e+9", "0.29"},
                             {"80", "1.1e+9", "0.11"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(cells[r][c]));
  table->selectRow(1);
  table->setMinimumHeight(150);
  grid->addWidget(table, 4, 0, 1, 2);
  auto* group = new QGroupBox("Scintillator");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(new QLabel("Thickness"));
  auto* thickness = new QSpinBox;
  thickness->setValue(150);
  thickness->setSuffix(" um");
  groupLayout->addWidget(thickness);
  grid->addWidget(group, 4, 2);
  return page;
}

QTreeWidget* sceneTree() {
  auto* tree = new QTreeWidget;
  tree->setHeaderLabels({"Scene", "", ""});
  tree->setIconSize(QSize(20, 20));
  auto* setup = new QTreeWidgetItem(tree, {"Acquisition Setup"});
  setup->setIcon(0, QIcon(":/commonDark/acquisition_chain.svg"));
  // The first element spells out std::pair to give the list a type to deduce; the braces after it
  // convert to that type. The tuples below work the same way.
  for (const auto& [text, icon] : {std::pair{"Source", "XRay_source"}, {"Detector", "camera"}}) {
    auto* item = new QTreeWidgetItem(setup, {text});
    item->setIcon(0, QIcon(QString(":/commonDark/%1.svg").arg(icon)));
  }
  auto* sample = new QTreeWidgetItem(tree, {"Sample"});
  sample->setIcon(0, QIcon(":/commonDark/samples.svg"));
  for (const auto& [text, icon, eye] :
       {std::tuple{"Sphere", "sphere", "eye"}, {"Cylinder", "cylinder", "no_eye"}, {"Mesh", "mesh", "eye"}}) {
    auto* item = new QTreeWidgetItem(sample, {text});
    item->setIcon(0, QIcon(QString(":/commonDark/%1.svg").arg(icon)));
    item->setIcon(1, QIcon(QString(":/commonDark/%1.svg").arg(eye)));
    item->setIcon(2, QIcon(":/commonDark/delete.svg"));
  }
  // Items start collapsed and this reaches only those already in the tree, so it follows the
  // loops.
  tree->expandAll();
  tree->setCurrentItem(sample->child(0));
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return tree;
}

QLabel* picture(const QPixmap& pixmap) {
  auto* label = new QLabel;
  label->setPixmap(pixmap);
  return label;
}

// `owner` becomes the parent of both movies: a label does not own the movie it plays, so without a
// parent they would outlive the window as leaks.
QGroupBox* picturesBox(QWidget* owner) {
  auto* box = new QGroupBox("Pictures");
  auto* grid = new QGridLayout(box);
  grid->addWidget(picture(QPixmap(":/icons/app_icon.png").scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
                  0, 0);
  grid->addWidget(picture(QIcon(":/icons/app_icon_grey.png").pixmap(32, 32)), 0, 1);
  grid->addWidget(picture(QIcon(":/commonDark/colorMap.png").pixmap(32, 32)), 0, 2);
  auto* loader = new QLabel;
  loader->setFixedSize(30, 30);
  auto* movie = new QMovie(":/commonDark/loader.gif", QByteArray(), owner);
  movie->setScaledSize(QSize(25, 25));
  loader->setMovie(movie);
  movie->start();
  grid->addWidget(loader, 0, 3);
  auto* refresh = new QPushButton;
  refresh->setFixedSize(34, 34);
  refresh->setIconSize(QSize(25, 25));
  auto* turning = new QMovie(":/commonDark/refresh.gif", QByteArray(), owner);
  // A push button cannot play a movie, so each new frame is copied into its icon. Connecting
  // before start() lets the first frame through, and naming `refresh` as context ends the
  // connection with the button.
  QObject::connect(turning, &QMovie::frameChanged, refresh,
                   [refresh, turning] { refresh->setIcon(turning->currentPixmap()); });
  turning->start();
  grid->addWidget(refresh, 0, 4);
  auto* banner = new QLabel;
  banner->setFixedSize(275, 123);
  banner->setScaledContents(true);
  banner->setPixmap(QPixmap(":/icons/_vertical_couleur.png"));
  grid->addWidget(banner, 1, 0, 1, 5);
  const QPixmap scene = QPixmap::fromImage(QImage(":/icons/sceneIllustration.svg"));
  // The height follows the width: a drawing of 125.79 x 49.11 becomes about 300 x 117.
  grid->addWidget(picture(scene.scaledToWidth(300, Qt::SmoothTransformation)), 2, 0, 1, 5);
  return box;
}

TEST_F(ResourceGallery, EveryIconBesideTheStyledWidgets) {
  QWidget window;
  window.setWindowTitle("Resource gallery");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(iconsBox());
  auto* lower = new QHBoxLayout;
  auto* tabs = new QTabWidget;
  tabs->setIconSize(QSize(32, 32));
  tabs->addTab(controlsPage(), QIcon(":/commonDark/project.svg"), "Project");
  tabs->addTab(new QWidget, QIcon(":/commonDark/spectrum.svg"), "Spectrum");
  tabs->addTab(new QWidget, QIcon(":/commonDark/viewer_3d.svg"), "Viewer 3d");
  tabs->addTab(new QWidget, QIcon(":/commonDark/projection.svg"), "Projections");
  tabs->addTab(new QWidget, QIcon(":/commonDark/reconstruction.svg"), "Reconstruction");
  // Tab 4 is "Reconstruction", which thus shows a disabled tab with its greyed icon.
  tabs->setTabEnabled(4, false);
  // Tree and tabs share the spare width 1 to 3; the pictures, added without a stretch, get none of
  // it.
  lower->addWidget(sceneTree(), 1);
  lower->addWidget(tabs, 3);
  lower->addWidget(picturesBox(&window));
  layout->addLayout(lower);
  window.resize(1260, 980);
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "resource_gallery",
                                        {"Icons", "save", "wedge", "XRay_source", "Project", "Average",
                                         "sCMOS 6.5um", "Scintillator"}));
}

// As the start-up shows it: a 0..100 progress bar in the accent colour at
// x 60, y = height - 71, width - 120 wide and 21 high, and the white
// 14-point version label right-aligned at the top.
TEST_F(ResourceGallery, SplashWithItsProgressBarAndVersion) {
  const QPixmap pixmap(":/icons/splashscreen.png");
  QLabel splash;
  splash.setWindowFlags(Qt::FramelessWindowHint);
  splash.setPixmap(pixmap);
  // With the label exactly as large as the picture, the coordinates of its children are pixels of
  // the picture.
  splash.setFixedSize(pixmap.size());
  auto* progress = new QProgressBar(&splash);
  // Leaves 60 pixels free on either side and 71 - 21 = 50 below.
  progress->setGeometry(60, pixmap.height() - 71, pixmap.width() - 120, 21);
  progress->setAlignment(Qt::AlignCenter);
  // Part of the default range of 0 to 100, so both the filled chunk and the empty groove show.
  progress->setValue(42);
  progress->setStyleSheet("QProgressBar::chunk { background-color: #E2733C;  }");
  auto* version = new QLabel("Version 1.4.12", &splash);
  version->setStyleSheet("QLabel {font-size: 14pt; background-color:transparent; color: #ffffff;}");
  QFont font = version->font();
  font.setPointSize(14);
  version->setFont(font);
  // The label starts at x 0 and is 20 pixels narrower than the picture, so right alignment ends
  // the text 20 pixels from the edge whatever its length. The height comes from the same 14-point
  // size that the label's sheet asks for.
  version->setGeometry(0, 20, pixmap.width() - 20, QFontMetrics(font).height());
  version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_TRUE(kvr::test::takeScreenshot(splash, "resource_gallery_splash", {"Version 1.4.12"}));
}

}  // namespace
