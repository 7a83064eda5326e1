#pragma once
// The mesh list of the component form: one row per mesh file of the body,
// with its triangle and vertex counts and a remove button, or a loading
// animation while the file is still being read. Shown for bodies made of the
// user's meshes only; red while the World reports the body has no mesh.
// Shared by the component and subcomponent pages.

#include <QObject>
#include <QString>

#include <boost/filesystem/path.hpp>

#include <string>

#include "interface/worldWidget/SampleBody.h"

class QMovie;
class QWidget;
class World;

namespace Ui {
class ComponentForm;
}

class MeshTable : public QObject {
  Q_OBJECT

public:
  // name: the body's name, which keys the World's mesh-list error.
  MeshTable(Ui::ComponentForm& ui, const World* world, SampleBody body, std::string name, QWidget* page);

  void updateMeshTable();
  void removeMesh(const boost::filesystem::path& path);

  static const QString kHeaderStyle;
  static const QString kErrorStyle;

signals:
  void objectsChange();

private:
  QWidget* statusWidget(const boost::filesystem::path& path, bool loaded);

  Ui::ComponentForm& ui_;
  const World* world_;
  SampleBody body_;
  std::string name_;
  QWidget* page_;
  QMovie* loader_;
};
