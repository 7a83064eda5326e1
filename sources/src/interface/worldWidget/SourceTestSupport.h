#pragma once
// What the source page's tests share: a small resources folder, the element
// table of the build, and a page on the fixture's World.
//
// The resources folder holds the spectra files "OneGap" (a single gap column,
// 5 mm) and "TwoGaps" (columns 10 and 20 mm), the build's reflexion tube
// tables "Copper", "Molybdenum" and "Tungsten", and its transmission table
// "Tungsten" only.

#include <QJsonObject>
#include <QString>

#include <memory>
#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "interface/worldWidget/SourceWidget.h"

class QComboBox;
class SpinBox;

namespace kvr::test {

class SourceResources {
public:
  SourceResources();
  std::string path() const { return root_.path().string(); }
  void remove(const std::string& relativePath) const;

private:
  TempDir root_;
};

class SourcePageTest : public EditorPageTest {
public:
  // Loads the build's element table once.
  static void SetUpTestSuite();
  SourcePageTest();

  SourceWidget& build();
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QComboBox& list(const char* name) { return field<QComboBox>(*page, name); }
  // The entry of the type list whose item data is the name.
  int typeEntry(const QString& name);
  // The World as its project file holds it, with the gap range the page keeps.
  QJsonObject stored() const;
  // "name=value" of every field of the page, as it shows them.
  QStringList shownFields();

  SourceResources resources;
  std::unique_ptr<SourceWidget> page;
};

}  // namespace kvr::test
