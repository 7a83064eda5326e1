#pragma once
// What the properties pane's tests share: a World of six components, the
// second holding four subcomponents, with the element tables, the composite
// and detector-chain catalogues of the build's resources folder, and a pane on
// it whose signals are written down as "name(arguments)" in the order they
// came.

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/testsupport/TempDir.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"

namespace kvr::test {

// Fills the World with six components, component 1 holding four
// subcomponents, every object with a uuid of its own.
void addSixComponents(World& world);

// The pane's signals other than objectSelectionChanged as "name(arguments)",
// and every announced selection.
class PaneSignals {
public:
  explicit PaneSignals(SceneElementPropertiesWidget& pane);
  QStringList emitted;
  std::vector<std::vector<uint64_t>> selections;
  void clear() {
    emitted.clear();
    selections.clear();
  }
};

// The World of six components with everything its pages read.
class SceneWorldTest : public ComponentPageTest {
protected:
  SceneWorldTest();

  uint64_t uuid(size_t component) { return world.getObjectSample(component).uuid; }
  uint64_t uuid(size_t component, size_t subComponent) {
    return world.getSubObjectSample(component, subComponent).uuid;
  }

  TempDir users;
};

class PropertiesPaneTest : public SceneWorldTest {
protected:
  PropertiesPaneTest();
  ~PropertiesPaneTest() override;

  QStringList actionTexts() const;

  std::unique_ptr<SceneElementPropertiesWidget> pane;
  std::unique_ptr<PaneSignals> heard;
};

}  // namespace kvr::test
