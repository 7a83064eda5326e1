#pragma once
// Default names of new sample objects: "Component_<n>" and "<component>#<n>",
// n one above the highest number among the names already of that form
// (gaps are not filled), 0 for the first.

#include <string>
#include <vector>

class SampleComponent;

std::string nextComponentName(const std::vector<SampleComponent>& components);
std::string nextSubComponentName(const SampleComponent& component);
