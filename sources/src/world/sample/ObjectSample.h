#pragma once
// One homogeneous body of the sample: triangle meshes sharing one material,
// one density, one pose and one display colour.
//
// Copies are member-wise on purpose: undo snapshots and worker copies of the
// World keep the object's uuid and share its Mesh and CompositeMaterial
// objects, so nothing big is duplicated and the 3-D view can match selections
// across copies.

#include "common/mesh/Mesh.h"

#include <QJsonObject>

#include <boost/filesystem/path.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CompositeMaterial;

// The pose of a body: M = T * Rz * Ry * Rx * S (rotation angles in radians).
struct TransformParts {
  glm::dvec3 scale{1.0};
  glm::dvec3 rotation{0.0};
  glm::dvec3 translation{0.0};
};

glm::dmat4 composeTransform(const TransformParts& parts);
// Scales come back positive and rotation.y in [-pi/2, pi/2]; shear and
// mirroring are lost.
TransformParts decomposeTransform(const glm::dmat4& m);
// Angles about x, y, z of a rotation matrix (columns of unit length).
glm::dvec3 rotationAnglesOf(const glm::dmat3& n);

// The display colour for three uniform draws in [0, 1): a hue from u1, a
// saturation in [0.6, 0.8) from u2 and a value in [0.5, 1) from u3, A = 0.5.
glm::vec4 colorFromUniforms(double u1, double u2, double u3);

class ObjectSample {
public:
  using MeshMap = std::map<boost::filesystem::path, std::shared_ptr<Mesh>>;

  // Mesh coordinates are millimetres; this turns them into metres. It is the
  // single-precision 0.001 widened, as older projects stored it.
  static constexpr double defaultScale = double(0.001f);

  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.5f};
  int32_t displayMode = 0;  // 0 surface, 1 wireframe, 2 points
  bool visible = true;
  MeshMap meshes;
  std::shared_ptr<CompositeMaterial> material;
  double density = 0.0;  // kg/m3
  glm::dvec3 translation{0.0};
  glm::dvec3 rotation{0.0};
  glm::dvec3 scale{defaultScale};
  uint64_t uuid = 0;

  // Draws a random colour and a random uuid.
  ObjectSample();

  glm::dmat4 getTransform() const;
  void setTransform(const glm::dmat4& m);
  glm::dvec3 getTranslation() const { return translation; }
  glm::dmat3 getRotationMatrix() const;
  void setRotationMatrix(const glm::dmat3& r);

  // addMesh of a present path and removeMesh of an absent one throw
  // std::runtime_error and leave the map unchanged.
  void addMesh(const boost::filesystem::path& path, const std::shared_ptr<Mesh>& mesh);
  void removeMesh(const boost::filesystem::path& path);
  bool hasMesh(const boost::filesystem::path& path) const;
  // True when every mesh is loaded (also for no mesh) and no hand-over of
  // mesh files is under way.
  bool isLoaded() const;
  // A hand-over of mesh files under way (copied into the project before they
  // are attached): until the hold returned is dropped, the object and its
  // copies, made before or after, count as loading. Any thread.
  std::shared_ptr<void> holdLoading() const;

  // {xmin, xmax, ymin, ymax, zmin, zmax} in metres over the loaded meshes;
  // six zeros without meshes, the empty box (+max, -max, ...) when none is loaded.
  std::vector<double> getBoundingBox() const;
  std::vector<double> getCenter() const;
  // Point-weighted mean of the loaded meshes' centroids, in mesh or scene coordinates.
  std::vector<double> getCentroid(bool transformed) const;
  uint64_t hash() const;

  // The material's density becomes the object's; std::invalid_argument for an empty pointer.
  void setMaterial(const std::shared_ptr<CompositeMaterial>& newMaterial);
  // Takes the shared material of the formula; the density stays. False when
  // the formula names no valid material (the invalid one is held then).
  bool setMaterialFormula(const std::string& formula);
  void resetMaterial();
  // After an edit of the catalogue entry `entry`: a body holding an earlier
  // material of it (same friendly name and origin) takes the entry's material.
  // A density equal to the entry's previous one follows the entry; a density of
  // the body's own stays. True when the body changed.
  bool followCatalogueEntry(const std::shared_ptr<CompositeMaterial>& entry, double previousDensity);
  std::shared_ptr<CompositeMaterial> getMaterial() const { return material; }
  bool hasMaterial() const { return material != nullptr; }
  std::string getMaterialName() const;
  std::string getMaterialFriendlyName() const;
  bool isMaterialBuiltIn() const;
  bool isMaterialUserDefined() const;
  double getDensity() const { return density; }
  void setDensity(double value) { density = value; }

  // Optical constants at a wavelength (metres); std::runtime_error without material.
  double getAttenuation(double wavelength) const;  // 1/m
  double getDelta(double wavelength) const;
  double getBeta(double wavelength) const;

  // Always true; throws std::runtime_error when a mesh file cannot be read.
  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;

private:
  // Hand-overs under way, shared by the object's copies as its meshes are.
  std::shared_ptr<std::atomic<int>> handOvers_ = std::make_shared<std::atomic<int>>(0);

  void readMeshes(const QJsonObject& json);
  void readPose(const QJsonObject& json);
  uint64_t materialHash() const;
  const CompositeMaterial& heldMaterial(const char* operation) const;
};
