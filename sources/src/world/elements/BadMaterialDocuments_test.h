#pragma once
// Material documents that describe no matter, or not in the form of one, with
// what is said of each after "is not a material document: ". Each program
// refuses a set-up whose material names one of them before it computes.

#include <boost/filesystem/operations.hpp>

#include <ostream>
#include <string>

namespace elements::test {

struct BadMaterialDocument {
  const char* name;
  const char* document;
  const char* says;
};

inline const BadMaterialDocument kBadMaterialDocuments[] = {
    {"emptyComposition", R"({"type": "composed", "name": "steel", "composition": []})",
     "its composition holds no element"},
    {"noComposition", R"({"type": "composed", "name": "steel"})",
     "it has no \"composition\" array of elements with their mass fractions"},
    {"zeroFractions",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 0},
        {"name": "C", "massFraction": 0}]})",
     "the mass fractions of its composition are all 0: it holds no matter"},
    {"emptyEntry", R"({"type": "composed", "name": "steel", "composition": [{}]})",
     "entry 1 of its composition, {}, is not an element's \"name\" with its \"massFraction\""},
    {"unknownElement",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 0.9},
        {"name": "Xx", "massFraction": 0.1}]})",
     "entry 2 of its composition, {\"massFraction\":0.1,\"name\":\"Xx\"}, names no element of the table"},
    {"fractionAsText", R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": "1"}]})",
     "entry 1 of its composition, {\"massFraction\":\"1\",\"name\":\"Fe\"}, is not an element's \"name\" with its "
     "\"massFraction\""},
    {"negativeFraction",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 2},
        {"name": "C", "massFraction": -1}]})",
     "entry 2 of its composition, {\"massFraction\":-1,\"name\":\"C\"}, has a mass fraction that is not a finite "
     "number, 0 or more"},
    {"elementDocument", R"({"type": "atom", "name": "Fe"})",
     "Can't read json, type==composed expected , instead type=\"atom\""},
    {"infiniteFraction",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 1e999}]})",
     "illegal number at offset 90"},
    {"notANumberFraction",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": NaN}]})",
     "illegal number at offset 85"},
    {"negativeInfiniteFraction",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": -1e999}]})",
     "illegal number at offset 91"},
    // Each fraction finite, their sum not: every optical value would be infinite.
    {"fractionsWhoseSumOverflows",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 1e308},
        {"name": "C", "massFraction": 1e308}]})",
     "the sum of the mass fractions of its composition is not a finite number"},
    {"manyFractionsWhoseSumOverflows",
     R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 6e307},
        {"name": "C", "massFraction": 6e307}, {"name": "Cr", "massFraction": 6e307}]})",
     "the sum of the mass fractions of its composition is not a finite number"},
    {"noJson", "steel, 7.85 g/cm3", "illegal value at offset 1"},
    {"emptyFile", "", "illegal value at offset 0"},
};

inline void PrintTo(const BadMaterialDocument& c, std::ostream* os) { *os << c.name; }

// What is said of the document written as the file "steel" of `folder`.
inline std::string badMaterialDocumentFault(const std::string& folder, const BadMaterialDocument& c) {
  return "the material file " + folder + "/steel is not a material document: " + c.says;
}

// The working folder, where a material name finds its document, set to
// `folder` for the life of the object.
class InWorkingFolder {
public:
  explicit InWorkingFolder(const boost::filesystem::path& folder) : previous_(boost::filesystem::current_path()) {
    boost::filesystem::current_path(folder);
  }
  ~InWorkingFolder() {
    boost::system::error_code error;
    boost::filesystem::current_path(previous_, error);
  }
  InWorkingFolder(const InWorkingFolder&) = delete;
  InWorkingFolder& operator=(const InWorkingFolder&) = delete;

  // The folder as the program names it: the system's own path of it.
  std::string path() const { return boost::filesystem::current_path().string(); }

private:
  boost::filesystem::path previous_;
};

}  // namespace elements::test
