#include "interface/document/StateDifference.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace document {

namespace {
QJsonObject withoutKey(QJsonObject object, const QString& key) {
  object.remove(key);
  return object;
}
}  // namespace

namespace {
// The names of the parts and their sub-components, in their order, moved out.
std::vector<std::string> takeNames(World& world) {
  std::vector<std::string> names;
  for (SampleComponent& part : world.sampleComponents) {
    names.push_back(std::move(part.name));
    part.name.clear();
    for (SampleSubComponent& sub : part.sampleSubComponents) {
      names.push_back(std::move(sub.name));
      sub.name.clear();
    }
  }
  return names;
}
}  // namespace

StateView viewOf(World world) {
  StateView view;
  view.names = takeNames(world);
  view.physics = setup::physicsByPart(world);
  view.looks = setup::looksOf(world);
  view.viewLooks = setup::viewLooksOf(world);
  view.bodies = world.sampleComponents.size();
  view.projections = std::move(world.projectionsDirectory);
  view.reconstructions = std::move(world.reconstructionDirectory);
  return view;
}

StateDifference differenceBetween(const StateView& a, const StateView& b) {
  using setup::Part;
  const auto differs = [&](Part part) { return a.physics[std::size_t(part)] != b.physics[std::size_t(part)]; };
  StateDifference d;
  d.radiographs = differs(Part::Radiographs);
  d.scatter = differs(Part::Scatter);
  d.reconstruction = differs(Part::Reconstruction);
  d.reconstructionGeometry = differs(Part::ReconstructionGeometry);
  // The image the preview shows is chosen for this session: a full run
  // renders its series whatever it is, and the project file does not hold it.
  const auto& previewA = a.physics[std::size_t(Part::Preview)];
  const auto& previewB = b.physics[std::size_t(Part::Preview)];
  const QString mode = QStringLiteral("renderMode");
  d.renderMode = previewA.value(mode) != previewB.value(mode);
  d.preview = withoutKey(previewA, mode) != withoutKey(previewB, mode);
  d.previewImage = setup::previewDiffers(a.physics, b.physics);
  d.steering = differs(Part::None);
  // Bodies added or removed are told as radiographs alone.
  // The looks hold the bodies one by one, sub-components within their
  // component: with them alike, the names line up in the same order.
  d.look = a.bodies == b.bodies && (a.looks != b.looks || a.names != b.names);
  d.viewLook = a.bodies == b.bodies && a.viewLooks != b.viewLooks;
  d.folders = a.projections != b.projections || a.reconstructions != b.reconstructions;
  return d;
}

namespace {

bool sameMeshFiles(const ObjectSample::MeshMap& a, const ObjectSample::MeshMap& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

// Whether two bodies surely have one project form, one look and one view
// look: every value these are made of is equal (NaN never is), the material
// the same object. Bodies this cannot vouch for are compared by their forms.
bool sameBody(const ObjectSample& a, const ObjectSample& b) {
  return a.color == b.color && a.displayMode == b.displayMode && a.visible == b.visible && a.density == b.density &&
         a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale && a.material == b.material &&
         sameMeshFiles(a.meshes, b.meshes);
}

bool sameSub(const SampleSubComponent& a, const SampleSubComponent& b) {
  return a.name == b.name && a.sampleSubComponentType == b.sampleSubComponentType && a.bin2parent == b.bin2parent &&
         sameBody(a.objectSample, b.objectSample);
}

}  // namespace

bool sameComponent(const SampleComponent& a, const SampleComponent& b) {
  return a.name == b.name && a.sampleComponentType == b.sampleComponentType && sameBody(a.objectSample, b.objectSample) &&
         std::equal(a.sampleSubComponents.begin(), a.sampleSubComponents.end(), b.sampleSubComponents.begin(),
                    b.sampleSubComponents.end(), sameSub);
}

bool sameFilter(const Filter& a, const Filter& b) {
  return a.name == b.name && a.length == b.length && a.density == b.density;
}

namespace {

// How many entries of two lists are the same from the start (`head`) and,
// after those, from the end (`tail`).
struct SharedEnds {
  std::size_t head = 0, tail = 0;
  bool none() const { return head + tail == 0; }
};

template <typename Entry, typename Same>
SharedEnds sharedEnds(const std::vector<Entry>& x, const std::vector<Entry>& y, Same same) {
  const std::size_t both = std::min(x.size(), y.size());
  SharedEnds ends;
  while (ends.head < both && same(x[ends.head], y[ends.head])) ++ends.head;
  while (ends.head + ends.tail < both && same(x[x.size() - 1 - ends.tail], y[y.size() - 1 - ends.tail])) ++ends.tail;
  return ends;
}

// The list without its shared ends.
template <typename Entry>
void dropSharedEnds(std::vector<Entry>& list, SharedEnds ends) {
  list.erase(list.end() - static_cast<std::ptrdiff_t>(ends.tail), list.end());
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(ends.head));
}

// The World without the components and the filters of the shared ends.
World withoutSharedEnds(const World& world, SharedEnds components, SharedEnds filters) {
  World narrowed = world;  // the meshes are shared, not copied
  dropSharedEnds(narrowed.sampleComponents, components);
  dropSharedEnds(narrowed.filters, filters);
  return narrowed;
}

// The names of a World's parts, each part's own and its sub-components' in
// their order, moved out of it while this lives and put back after: the
// copies a comparison makes of the World carry none.
class LentNames {
public:
  explicit LentNames(World& world) : world_(world) {
    names_.reserve(world.sampleComponents.size());
    for (SampleComponent& part : world.sampleComponents) {
      std::vector<std::string> own;
      own.reserve(part.sampleSubComponents.size() + 1);
      own.push_back(std::exchange(part.name, {}));
      for (SampleSubComponent& sub : part.sampleSubComponents) own.push_back(std::exchange(sub.name, {}));
      names_.push_back(std::move(own));
    }
  }
  ~LentNames() {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      SampleComponent& part = world_.sampleComponents[i];
      std::vector<std::string>& own = names_[i];
      part.name = std::move(own[0]);
      for (std::size_t j = 0; j < part.sampleSubComponents.size(); ++j)
        part.sampleSubComponents[j].name = std::move(own[j + 1]);
    }
  }
  LentNames(const LentNames&) = delete;
  LentNames& operator=(const LentNames&) = delete;

  // Whether the names of the parts between the shared ends differ from `other`'s.
  bool differ(const LentNames& other, SharedEnds ends) const {
    const auto from = [ends](const auto& names) { return names.begin() + static_cast<std::ptrdiff_t>(ends.head); };
    const auto to = [ends](const auto& names) { return names.end() - static_cast<std::ptrdiff_t>(ends.tail); };
    return !std::equal(from(names_), to(names_), from(other.names_), to(other.names_));
  }

private:
  World& world_;
  std::vector<std::vector<std::string>> names_;
};

}  // namespace

// The components the same in both states, from the start and from the end,
// stand aside, and so do the filters: whatever differs compares as it
// would within the whole lists (the same count on both sides or not, the
// same entries in the same order), and an edit of one part of a scene of
// thousands, or of one foil of thousands, forms that part or foil alone.
StateDifference differenceLendingNames(World& a, World& b) {
  const SharedEnds components = sharedEnds(a.sampleComponents, b.sampleComponents, sameComponent);
  const SharedEnds filters = sharedEnds(a.filters, b.filters, sameFilter);
  const LentNames namesOfA(a), namesOfB(b);
  StateDifference d = components.none() && filters.none()
                          ? differenceBetween(viewOf(a), viewOf(b))
                          : differenceBetween(viewOf(withoutSharedEnds(a, components, filters)),
                                              viewOf(withoutSharedEnds(b, components, filters)));
  // The views hold no names: with the same bodies and looks, the names tell
  // (the looks hold the sub-components one by one: the names line up).
  const bool sameBodies = a.sampleComponents.size() == b.sampleComponents.size();
  if (!d.look && sameBodies) d.look = namesOfA.differ(namesOfB, components);
  return d;
}

StateDifference differenceBetween(const World& a, const World& b) {
  World x = a, y = b;
  return differenceLendingNames(x, y);
}

}  // namespace document
