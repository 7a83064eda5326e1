/*
 * Turns scene objects, the source, points and segments into VRML 2.0 text, appended node by node
 * to one open file. The public draw methods hold the mutex for a whole node and build it from
 * private writers, which take no lock themselves; the mutex is not recursive, so a public method
 * must not call another. Node text goes through write(), which drops it when no file is open. Some
 * helpers leave a node unfinished, and their caller must supply the closing braces.
 */
#include "MCS/VRML.h"

#include <unistd.h>

#include <cstdarg>
#include <stdexcept>

#include <glm/common.hpp>

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"
#include "MCS/geometry/BaseObject.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/sources/ConeBeamSource.h"

namespace mcs {

bool VRML::open(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path.size() < 3 || path.compare(path.size() - 3, 3, "wrl") != 0) {
    std::printf("Error, to export a vrml file, the exension must be '.wrl'!\n");
    return false;
  }
  // Ending an earlier export first flushes its text before the new path is opened, which matters
  // when both are the same file; if opening then fails, no file is left open.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // Never written through a link at the name, nor into a pipe or a device.
  std::string why;
  const int fd = kvr::openRegularFileForWriting(path, kvr::WriteAt::emptied, &why);
  if (fd < 0) {
    std::printf("Error, cannot write the vrml file %s: it %s\n", kvr::quotedPath(path).c_str(), why.c_str());
    return false;
  }
  // On success the stream owns the descriptor and fclose releases both; on failure it is still
  // ours, hence the explicit close. Mode "w" does not truncate through fdopen, so the emptying is
  // left to the open above.
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  std::fprintf(file_, "#VRML V2.0 utf8\n");
  std::fprintf(file_, "# Exported from Pelorix\n");
  return true;
}

void VRML::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// Callers hold the lock; without a file nothing is written.
void VRML::write(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}

void VRML::writeAppearance(const char* indent, glm::vec3 colour, float transparency) {
  write("%sappearance Appearance {\n", indent);
  write("%s  material Material {\n", indent);
  write("%s    diffuseColor %f %f %f\n", indent, colour.r, colour.g, colour.b);
  write("%s    transparency %f\n", indent, transparency);
  write("%s  }\n", indent);
  write("%s}\n", indent);
}

// The children block of a Transform holding one box of the given size.
void VRML::writeBoxShape(glm::vec3 size, glm::vec3 colour, float transparency) {
  write("  children [\n");
  write("    Shape {\n");
  writeAppearance("      ", colour, transparency);
  write("      geometry Box {\n");
  write("        size %f %f %f\n", size.x, size.y, size.z);
  write("      }\n");
  write("    }\n");
  write("  ]\n");
  write("}\n");
}

void VRML::writeWireBox(glm::vec3 a, glm::vec3 b, glm::vec3 colour) {
  // Corners 0 to 3 go round the face at a.y and 4 to 7 round the one at b.y in the same order, so
  // corner i + 4 lies across from corner i along y.
  const glm::vec3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z},
                                {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  write("Shape {\n");
  write("  geometry IndexedLineSet {\n");
  write("    coord Coordinate {\n");
  write("      point [\n");
  for (const glm::vec3& c : corners) write("        %f %f %f,\n", c.x, c.y, c.z);
  write("      ]\n");
  write("    }\n");
  write("    coordIndex [\n");
  // An index of -1 ends a polyline, and repeating the first corner closes the loop: two loops
  // here, then four edges joining them.
  write("      %i, %i, %i, %i, %i, -1,\n", 0, 1, 2, 3, 0);
  write("      %i, %i, %i, %i, %i, -1,\n", 4, 5, 6, 7, 4);
  for (int i = 0; i < 4; ++i) write("      %i, %i, -1,\n", i, i + 4);
  write("    ]\n");
  write("    color Color {\n");
  write("      color [%f %f %f]\n", colour.r, colour.g, colour.b);
  write("    }\n");
  // One entry for each polyline, all picking the single colour: 2 loops and 4 edges make 6.
  // Changing how the edges are split changes this count.
  write("    colorIndex [0, 0, 0, 0, 0, 0]\n");
  write("    colorPerVertex FALSE\n");
  write("  }\n");
  write("}\n");
}

// The opening of a line-set Shape from a to b, up to its colours.
void VRML::writeLineStart(glm::vec3 a, glm::vec3 b) {
  write("Shape {\n");
  write("  geometry IndexedLineSet {\n");
  write("    coord Coordinate {\n");
  write("      point [\n");
  write("        %f %f %f,\n", a.x, a.y, a.z);
  write("        %f %f %f,\n", b.x, b.y, b.z);
  write("      ]\n");
  write("    }\n");
  write("    coordIndex [0, 1, -1]\n");
}

// A point-set Shape of one point, up to its closing brace.
void VRML::writePointShape(glm::vec3 p, const char* colour) {
  write("Shape {\n");
  write("  geometry PointSet {\n");
  write("    coord Coordinate {\n");
  write("      point [ %f %f %f ]\n", p.x, p.y, p.z);
  write("    }\n");
  write("    color Color {\n");
  write("      color [ %s ]\n", colour);
  write("    }\n");
  write("  }\n");
}

void VRML::writeMesh(const BaseObject& object, glm::vec3 colour, float transparency) {
  // The cast is unchecked; it holds because drawObject comes here only for OBJECT_MESHED.
  const Meshed& mesh = static_cast<const Meshed&>(object);
  write("\n# Mesh\n");
  write("Shape {\n");
  writeAppearance("  ", colour, transparency);
  write("  geometry IndexedFaceSet {\n");
  write("    coord Coordinate {\n");
  write("      point [\n");
  for (uint32_t i = 0; i < mesh.nbVertices; ++i) {
    // The matrix acts about the local origin, then the centre is added: vertex (1, 0, 0) with a
    // matrix of twice the identity and centre (0, 0, 1) is written as (2, 0, 1).
    const glm::vec3 p = mesh.localToWorld * mesh.vertices[i] + mesh.centre;
    write("        %f %f %f,\n", p.x, p.y, p.z);
  }
  write("      ]\n");
  write("    }\n");
  write("    coordIndex [\n");
  // Vertices are stored three to a triangle with no sharing, so the indices just count up:
  // triangle 1 uses 3, 4 and 5.
  for (uint32_t t = 0; t < mesh.nbVertices / 3; ++t)
    write("      %i, %i, %i, -1,\n", static_cast<int>(3 * t), static_cast<int>(3 * t + 1), static_cast<int>(3 * t + 2));
  write("    ]\n");
  write("  }\n");
  write("}\n");
}

void VRML::drawObject(std::shared_ptr<BaseObject> object, glm::vec3 colour, float transparency, bool wireframe) {
  std::lock_guard<std::mutex> lock(mutex_);
  const BaseObject& o = *object;
  const glm::vec3 size = o.localMax - o.localMin;
  switch (o.type) {
    case OBJECT_AABB:
      write("\n# AABB\n");
      if (wireframe) {
        writeWireBox(o.centre + o.localMin, o.centre + o.localMax, colour);
        return;
      }
      write("Transform {\n");
      {
        // A VRML Box is centred on its own origin, so the node is moved to the middle of the
        // bounds: on one axis, centre 1 with local bounds -1 and 3 gives 2.
        const glm::vec3 t = o.centre + (o.localMin + o.localMax) * 0.5f;
        write("  translation %f %f %f\n", t.x, t.y, t.z);
      }
      writeBoxShape(size, colour, transparency);
      return;
    case OBJECT_OBB: {
      // Thrown before any text is written, so a refused box leaves no partial node in the file.
      if (wireframe)
        KVR_THROW_SILENT(std::runtime_error, "VRML::drawObject: an oriented box cannot be drawn as a wireframe.");
      const glm::mat3& r = o.worldToLocal;  // written row by row
      write("\n# OBB\n");
      write("MatrixTransform {\n");
      // glm indexes by column first, so r[0][0], r[1][0], r[2][0] is the first row. For a pure
      // rotation the rows of worldToLocal are the box's local axes in world coordinates; the
      // centre follows as the last row.
      write("  matrix %f, %f, %f, 0, %f, %f, %f, 0, %f, %f, %f, 0, %f, %f, %f, 1\n", r[0][0], r[1][0], r[2][0],
            r[0][1], r[1][1], r[2][1], r[0][2], r[1][2], r[2][2], o.centre.x, o.centre.y, o.centre.z);
      writeBoxShape(size, colour, transparency);
      return;
    }
    case OBJECT_SPHERE:
      write("\n# Sphere\n");
      write("Transform {\n");
      write("  translation %f %f %f\n", o.centre.x, o.centre.y, o.centre.z);
      write("  children [\n");
      write("    Shape {\n");
      writeAppearance("      ", colour, transparency);
      write("      geometry Sphere {\n");
      write("        radius %f\n", static_cast<const Sphere&>(o).radius);
      write("      }\n");
      write("    }\n");
      write("  ]\n");
      write("}\n");
      return;
    case OBJECT_MESHED:
      writeMesh(o, colour, transparency);
      return;
    default:
      return;
  }
}

void VRML::drawSource(std::shared_ptr<ConeBeamSource> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  const glm::vec3 p = source->position;
  const glm::vec3 tip = p + source->get_rotation() * glm::vec3(1, 0, 0);  // one metre along the cone axis
  write("\n# Source\n");
  writePointShape(p, "1.0 1.0 0.0");
  write("}\n");
  writeLineStart(p, tip);
  write("    color Color {\n");
  write("      color [1.0 1.0 0.0]\n");
  write("    }\n");
  write("    colorIndex [0]\n");
  write("    colorPerVertex FALSE\n");
  write("  }\n");
  write("}\n");
}

void VRML::drawPoint(glm::vec3 p, glm::vec3 colour) {
  std::lock_guard<std::mutex> lock(mutex_);
  write("\n# Point\n");
  // Components from 0 to 1 print as eight characters each, so three with two spaces and the
  // terminator take 27 of the 64.
  char text[64];
  std::snprintf(text, sizeof text, "%f %f %f", colour.r, colour.g, colour.b);
  writePointShape(p, text);
  write("}\n\n");
}

void VRML::drawSegment(glm::vec3 a, glm::vec3 b, glm::vec3 ca, glm::vec3 cb) {
  std::lock_guard<std::mutex> lock(mutex_);
  write("\n# Segment\n");
  writeLineStart(a, b);
  write("    color Color {\n");
  write("      color [%f %f %f ,%f %f %f]\n", ca.r, ca.g, ca.b, cb.r, cb.g, cb.b);
  write("    }\n");
  write("    colorIndex [0, 1]\n");
  write("    colorPerVertex TRUE\n");
  write("  }\n");
  write("}\n");
}

void VRML::drawBox(glm::vec3 corner1, glm::vec3 corner2, glm::vec3 colour, float transparency) {
  std::lock_guard<std::mutex> lock(mutex_);
  const glm::vec3 centre = (corner1 + corner2) * 0.5f;
  write("\n# Box\n");
  write("Transform {\n");
  write("  translation %f %f %f\n", centre.x, centre.y, centre.z);
  // The absolute value lets the corners come in any order; the centre is their midpoint either
  // way.
  writeBoxShape(glm::abs(corner2 - corner1), colour, transparency);
}

void VRML::drawWireBox(glm::vec3 corner1, glm::vec3 corner2, glm::vec3 colour) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeWireBox(corner1, corner2, colour);
}

}  // namespace mcs
