// The pages that the main window hands its World to accept it once.

#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/worldWidget/SceneWidget.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Works for any default-constructible page whose setWorld takes a World pointer; the name tells in
// a failure which page it was.
template <class Page>
void expectWorldAcceptedOnce(const char* name) {
  Page page;
  World first, second;
  EXPECT_NO_THROW(page.setWorld(&first)) << name;
  // Written out instead of EXPECT_THROW so that the message can be compared too. The failure line
  // is reached only when the second call does not throw.
  try {
    page.setWorld(&second);
    ADD_FAILURE() << name << " accepted a second World";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "setWorld should be called only once.") << name;
  }
}

TEST(PagesOfTheWindow, TakeTheWorldOnlyOnce) {
  expectWorldAcceptedOnce<ProjectionWidget>("projection tab");
  expectWorldAcceptedOnce<ReconstructionWidget>("reconstruction tab");
  expectWorldAcceptedOnce<SceneWidget>("scene editor");
}

}  // namespace
