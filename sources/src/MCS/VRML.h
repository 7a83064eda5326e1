#pragma once
// VRML 2.0 text export of the Monte Carlo scene and photon tracks, for viewing
// in an external VRML viewer. Each node is written under a lock, so the CPU
// navigator's threads can report their steps concurrently.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <glm/vec3.hpp>

namespace mcs {

class BaseObject;
class ConeBeamSource;

class VRML {
public:
  VRML() = default;
  ~VRML() { close(); }
  VRML(const VRML&) = delete;
  VRML& operator=(const VRML&) = delete;

  // The path must end in "wrl"; otherwise a message goes to standard output
  // and no file is opened. So too for a link, a pipe or a device at the
  // path: only a regular file is written, never through a link. Returns
  // whether a file is open.
  bool open(std::string path);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Boxes (1), oriented boxes (2, solid only: wireframe throws
  // std::runtime_error), spheres (3) and meshes (4); other types write nothing.
  void drawObject(std::shared_ptr<BaseObject> object, glm::vec3 colour, float transparency, bool wireframe);
  void drawSource(std::shared_ptr<ConeBeamSource> source);
  void drawPoint(glm::vec3 position, glm::vec3 colour);
  void drawSegment(glm::vec3 start, glm::vec3 end, glm::vec3 startColour, glm::vec3 endColour);
  void drawBox(glm::vec3 corner1, glm::vec3 corner2, glm::vec3 colour, float transparency);
  void drawWireBox(glm::vec3 corner1, glm::vec3 corner2, glm::vec3 colour);

private:
  void write(const char* format, ...);
  void writeAppearance(const char* indent, glm::vec3 colour, float transparency);
  void writeBoxShape(glm::vec3 size, glm::vec3 colour, float transparency);
  void writePointShape(glm::vec3 p, const char* colour);
  void writeLineStart(glm::vec3 a, glm::vec3 b);
  void writeWireBox(glm::vec3 corner1, glm::vec3 corner2, glm::vec3 colour);
  void writeMesh(const BaseObject& object, glm::vec3 colour, float transparency);

  std::FILE* file_ = nullptr;
  std::mutex mutex_;
};

}  // namespace mcs
