/*
 * Prepares what the source page tests run on: a temporary resources folder with two small spectra
 * files and links to the build's tube tables, and a page opened on the fixture's World. The suite
 * loads the element table, the constructor points the World at the folder, and a test arranges the
 * World before build() creates the page. Until build() has run, the page is null and the helpers
 * that look up its fields cannot be used.
 */
#include "interface/worldWidget/SourceTestSupport.h"

#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

#include "world/elements/PeriodicTable.h"
#include "world/World.h"
#include "common/core/UserMessage.h"

namespace kvr::test {

namespace {

namespace fs = boost::filesystem;

void link(const std::string& target, const fs::path& at) {
  // The parent folders come first, since a symlink cannot be created in a folder that does not
  // exist.
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

}  // namespace

SourceResources::SourceResources() {
  const fs::path root = root_.path();
  const std::string build = PELORIX_RESOURCES_DIR;
  fs::create_directories(root / "spectrums");
  writeFile((root / "spectrums" / "OneGap").string(), "energy\t5\n1000\t1e15\n2000\t2e15\n3000\t1e15\n");
  writeFile((root / "spectrums" / "TwoGaps").string(),
            "energy\t10\t20\n1000\t1e15\t2e15\n2000\t2e15\t3e15\n3000\t1e15\t2e15\n");
  for (const char* anode : {"Copper", "Molybdenum", "Tungsten"})
    link(build + "/reflexionTube/" + anode, root / "reflexionTube" / anode);
  link(build + "/transmissionTube/Tungsten", root / "transmissionTube" / "Tungsten");
}

void SourceResources::remove(const std::string& relativePath) const {
  // Removing a link leaves the build's own table in place. A path that names nothing throws, so a
  // mistyped name cannot pass for a removal.
  if (!fs::remove(root_.path() / relativePath)) throw std::runtime_error("Cannot remove " + kvr::excerpt(relativePath));
}

void SourcePageTest::SetUpTestSuite() {
  if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
}

SourcePageTest::SourcePageTest() { world.resourcesDirectory = resources.path(); }

SourceWidget& SourcePageTest::build() {
  page = std::make_unique<SourceWidget>(&world);
  return *page;
}

int SourcePageTest::typeEntry(const QString& name) { return list("typeComboBox").findData(name); }

QJsonObject SourcePageTest::stored() const {
  QJsonObject project;
  world.write(project);
  // The page may write these two while it only shows a spectra file, so comparisons have to cover
  // them.
  project["minGap"] = world.source.minGap;
  project["maxGap"] = world.source.maxGap;
  return project;
}

QStringList SourcePageTest::shownFields() {
  QStringList fields;
  for (const QAbstractSpinBox* box : page->findChildren<QAbstractSpinBox*>())
    fields << box->objectName() + "=" + box->text();
  for (const QSlider* slider : page->findChildren<QSlider*>())
    fields << slider->objectName() + "=" + QString::number(slider->value());
  for (const QComboBox* list : page->findChildren<QComboBox*>())
    fields << list->objectName() + "=" + list->currentText();
  return fields;
}

}  // namespace kvr::test
