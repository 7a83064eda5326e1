#pragma once
// Process-wide element data: symbols, names, atomic weights, densities and, per
// element, optical constants and mass attenuation keyed by wavelength. Loaded
// once at start-up from the resources folder ("elements/..."), then only read,
// without a lock, by every thread.
//
// It also carries the catalogue of named composite materials (built-in and user
// csv files, changed on the GUI thread only) and reaches the process-wide formula
// cache, which any thread may use.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CompositeMaterial;

class PeriodicTable {
public:
  // Values at one wavelength. Attenuation in m2/kg, β/ρ and δ/ρ in m3/kg.
  struct Data {
    double f1 = 0;
    double f2 = 0;
    double photoelectric = 0;
    double scattering = 0;
    double total = 0;
    double betaOverDensity = 0;
    double deltaOverDensity = 0;
  };

  using ProgressCallback = std::function<void(double percent, std::string symbol)>;

  // The one instance. With mustBeLoaded, throws std::runtime_error until a load completed.
  static PeriodicTable& getInstance(bool mustBeLoaded);

  PeriodicTable(const PeriodicTable&) = delete;
  PeriodicTable& operator=(const PeriodicTable&) = delete;

  void setProgressCallback(ProgressCallback callback);
  // Reads resourcesDir + "/elements/..." (at most 92 elements). Throws std::runtime_error
  // "Can't find <path>" for a file that does not open, std::invalid_argument for
  // content that cannot be read.
  void load(const std::string& resourcesDir);
  bool isLoaded() const { return loaded_; }

  std::vector<std::string> getElementNames() const { return names_; }
  // Z of a symbol or name spelled exactly as in the abbr file, else -1.
  int getAtomicNumber(const std::string& symbolOrName) const;
  bool isElement(const std::string& symbolOrName) const;
  double weight(int atomicNumber) const;   // kg/mol
  double density(int atomicNumber) const;  // kg/m3
  std::string name(int atomicNumber) const;
  std::string symbol(int atomicNumber) const;
  // Interpolated linearly in wavelength (metres); clamped below the shortest
  // tabulated wavelength, extrapolated from the two longest above the longest.
  Data spectrum(int atomicNumber, double wavelength) const;
  Data spectrum(const std::string& symbolOrName, double wavelength) const;
  // Photon energies in eV that every loaded element tabulates: the highest of
  // their lowest tabulated energies and the lowest of their highest. {0, 0}
  // before a load. Outside it the values are clamped or extrapolated.
  std::pair<double, double> energyRange() const;
  // The most a kilogram of any element gives per square metre, over every
  // tabulated wavelength: its mass attenuation, or its phase shift (δ/ρ
  // times 2π/λ) or absorption of the wave (β/ρ times 4π/λ), in m2/kg. A
  // material's density times its mass fractions' sum times this bounds every
  // value per metre a run computes of it. 0 before a load.
  double largestPerDensity() const { return largestPerDensity_; }

  // Composite materials. Densities in kg/m3; -1 when the caller has none.

  // The material cached under name (the formula when name is empty); else a new one
  // from the formula, cached when valid. A formula that does not parse may be the
  // plain file name of a material document in the working folder. Never null; see
  // CompositeMaterial::isValid. A file of that name that holds no material (of
  // another kind, beyond its bounds, a composition without matter) gives a
  // material not valid, not cached, that tells why (CompositeMaterial::whyInvalid),
  // naming the file. Safe from any thread.
  std::shared_ptr<CompositeMaterial> getMaterialFromFormula(const std::string& formula, std::string name = "",
                                                            double density = -1,
                                                            bool userDefinition = false) const;
  // Reads the built-in file, then the user file when it exists; the user file is where saves go.
  void loadCompositeMaterials(const boost::filesystem::path& builtinFile, const boost::filesystem::path& userFile);
  void loadCompositeFile(const boost::filesystem::path& file, bool userDefinition);
  // Writes the user entries to the user file through a temporary file renamed
  // into place. False when that fails (logged, and kept in userFileFailure):
  // the file keeps its previous content, the catalogue in memory its change.
  // A user file that the last load could not read is never written over.
  bool saveUserCompositeMaterials();
  // Why the last write of the user file failed; empty after one that succeeded.
  const std::string& userFileFailure() const { return userFileFailure_; }
  // The valid material of the formula cached under name, else null.
  std::shared_ptr<CompositeMaterial> createCompositeMaterial(const std::string& name, const std::string& formula,
                                                             bool userDefinition, double density);
  // A new user entry (saved at once); null for a name already in the catalogue or a bad formula.
  std::shared_ptr<CompositeMaterial> addCompositeMaterial(const std::string& name, const std::string& formula,
                                                          double density);
  bool removeCompositeMaterial(const std::string& name);
  // Gives the entry a new material with this formula and density; false for an
  // unknown name or a bad formula.
  bool modifyCompositeMaterial(const std::string& name, const std::string& formula, double density);
  bool isCompositeMaterial(const std::string& name) const;
  std::shared_ptr<CompositeMaterial> getCompositeMaterial(const std::string& name) const;
  std::vector<std::string> getCompositeMaterialNames() const;

private:
  PeriodicTable() = default;

  // A fresh material of the formula, cached nowhere. A formula that does not
  // parse is said by the caller, once, in its own words.
  static std::shared_ptr<CompositeMaterial> makeMaterial(const std::string& name, const std::string& formula,
                                                         bool userDefinition, double density);
  // A catalogue entry's own material from its line, entered in the formula cache
  // under name whatever the cache held there; null (logged) for a bad formula.
  static std::shared_ptr<CompositeMaterial> makeEntryMaterial(const std::string& name, const std::string& formula,
                                                              bool userDefinition, double density);

  void readAbbr(const std::string& resourcesDir);

  bool loaded_ = false;
  ProgressCallback progress_;
  std::vector<std::string> names_;
  std::vector<std::string> symbols_;
  std::map<std::string, int> atomicNumbers_;
  std::vector<double> weights_;
  std::vector<double> densities_;
  std::vector<std::map<double, Data>> tables_;
  double largestPerDensity_ = 0;
  std::map<std::string, std::shared_ptr<CompositeMaterial>> compositeMaterials_;
  boost::filesystem::path builtinCompositeFile_;
  boost::filesystem::path userCompositeFile_;
  std::string userFileFailure_;
  // Why the user file, there at the last load, could not be read; empty when it was.
  std::string userFileUnread_;
};
