// Default names of components ("Component_7") and sub-components ("Component_7#2").

#include "SampleComponent.h"

const std::string componentNamePrefix = "Component_";
const std::string subComponentSeparator = "#";

namespace {

// The whole text as an unsigned 64-bit decimal with an optional sign; "-"
// negates modulo 2^64, as older projects' names were parsed.
uint64_t parseNameNumber(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  if (i == text.size()) return noNameNumber;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return noNameNumber;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return noNameNumber;
    value = value * 10 + digit;
  }
  return negative ? uint64_t(0) - value : value;
}

}  // namespace

std::string builtInMeshFileName(int32_t type) {
  switch (SampleComponentType(type)) {
    case SampleComponentType::sphere: return "sphere_d1mm.stl";
    case SampleComponentType::crack: return "wedge_1mm.stl";
    case SampleComponentType::cylinder: return "cylinder_1mm.stl";
    case SampleComponentType::cube: return "cube_1mm.stl";
    default: return "";
  }
}

std::string defaultComponentName(uint64_t n) { return componentNamePrefix + std::to_string(n); }

std::string defaultSubComponentName(const std::string& parentName, uint64_t n) {
  return parentName + subComponentSeparator + std::to_string(n);
}

uint64_t componentNumberFromName(const std::string& name) {
  if (name.compare(0, componentNamePrefix.size(), componentNamePrefix) != 0) return noNameNumber;
  return parseNameNumber(name.substr(componentNamePrefix.size()));
}

uint64_t subComponentNumberFromName(const std::string& name, const std::string& parentName) {
  if (name.size() <= parentName.size() || name.compare(0, parentName.size(), parentName) != 0) return noNameNumber;
  // The separator may come later than right after the parent's name: names
  // edited by hand in older projects still count as default ones.
  const size_t separator = name.find(subComponentSeparator, parentName.size());
  if (separator == std::string::npos) return noNameNumber;
  return parseNameNumber(name.substr(separator + subComponentSeparator.size()));
}

bool isCustomComponentName(const std::string& name) { return componentNumberFromName(name) == noNameNumber; }

bool isCustomSubComponentName(const std::string& name, const std::string& parentName) {
  return subComponentNumberFromName(name, parentName) == noNameNumber;
}
