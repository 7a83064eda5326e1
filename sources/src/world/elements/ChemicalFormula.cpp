// parseChemicalFormula: element symbols, longest first so that the first
// alternative that matches is the right one (Co is cobalt, CO carbon and oxygen,
// Hf hafnium), each followed by an optional count such as 2, 2.5, .5 or 5.

#include "CompositeMaterial.h"
#include "DecimalText.h"
#include "common/core/Log.h"
#include "PeriodicTable.h"

#include <regex>

namespace {

const std::regex& elementPattern() {
  static const std::regex pattern(
      "(Uub|Uut|Uuq|Uup|Uuh|Uus|Uuo|He|Li|Be|Ne|Na|Mg|Al|Si|Ar|Cr|Mn|Fe|Co|Ni|Cu|Zn|Ga|Ge|As|Se|Br|Kr|Rb|Sr|Cl|Ca|"
      "Sc|Ti|Zr|Nb|Mo|Tc|Ru|Rh|Pd|Ag|Cd|In|Sn|Sb|Te|Xe|Cs|Ba|La|Ce|Pr|Nd|Pm|Sm|Eu|Gd|Tb|Dy|Ho|Er|Tm|Yb|Lu|Hf|Ta|Re|"
      "Os|Ir|Pt|Au|Hg|Tl|Pb|Bi|Po|At|Rn|Fr|Ra|Ac|Th|Pa|Np|Pu|Am|Cm|Bk|Cf|Es|Fm|Md|No|Lr|Rf|Db|Sg|Bh|Hs|Mt|Ds|Rg|H|B|C|"
      "N|O|F|P|S|K|V|Y|I|W|U){1}[0-9]*\\.?[0-9]*",
      std::regex::ECMAScript);
  return pattern;
}

const std::regex& countPattern() {
  static const std::regex pattern("[0-9]*\\.?[0-9]*", std::regex::ECMAScript);
  return pattern;
}

}  // namespace

std::map<std::string, double> parseChemicalFormula(const std::string& formula) {
  if (!std::regex_replace(formula, elementPattern(), "").empty()) {
    KVR_LOG(warning) << "can't parse element formula: " << formula;
    return {};
  }
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  std::map<std::string, double> fractions;
  double total = 0;
  for (std::sregex_iterator it(formula.begin(), formula.end(), elementPattern()), end; it != end; ++it) {
    const std::string match = it->str();
    const std::string symbol = std::regex_replace(match, countPattern(), "");
    const std::string countText = std::regex_replace(match, std::regex(symbol, std::regex::ECMAScript), "");
    const double count = countText.empty() ? 1.0 : elements::decimalFromText(countText);
    const double mass = table.weight(table.getAtomicNumber(symbol)) * count;
    fractions[symbol] += mass;
    total += mass;
  }
  // "H0" names no matter at all: dividing by its zero mass would give NaN fractions.
  if (!fractions.empty() && !(total > 0)) {
    KVR_LOG(warning) << "chemical formula without mass: " << formula;
    return {};
  }
  for (auto& entry : fractions) entry.second /= total;
  return fractions;
}
