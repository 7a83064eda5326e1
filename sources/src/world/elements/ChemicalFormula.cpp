// parseChemicalFormula: element symbols, longest first so that the first
// symbol that fits is the right one (Co is cobalt, CO carbon and oxygen,
// Hf hafnium), each followed by an optional count such as 2, 2.5, .5 or 5.
// One pass over the text: a formula is a name a user types, and a value of
// megabytes (a file pasted by mistake) must cost no more than reading it.

#include "CompositeMaterial.h"
#include "DecimalText.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "PeriodicTable.h"

#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <string_view>

namespace {

const std::array<std::set<std::string_view>, 3>& symbolsByLength() {
  static const std::array<std::set<std::string_view>, 3> symbols{{
      {"H", "B", "C", "N", "O", "F", "P", "S", "K", "V", "Y", "I", "W", "U"},
      {"He", "Li", "Be", "Ne", "Na", "Mg", "Al", "Si", "Ar", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge",
       "As", "Se", "Br", "Kr", "Rb", "Sr", "Cl", "Ca", "Sc", "Ti", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag",
       "Cd", "In", "Sn", "Sb", "Te", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy",
       "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At",
       "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
       "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg"},
      {"Uub", "Uut", "Uuq", "Uup", "Uuh", "Uus", "Uuo"},
  }};
  return symbols;
}

// The length of the element symbol at the start of `text`, longest first; 0
// when none starts it.
std::size_t symbolAt(std::string_view text) {
  for (std::size_t length = 3; length >= 1; --length)
    if (text.size() >= length && symbolsByLength()[length - 1].count(text.substr(0, length))) return length;
  return 0;
}

std::size_t digitsAt(std::string_view text, std::size_t from) {
  while (from < text.size() && std::isdigit(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

// The count after a symbol: digits, an optional point, digits.
std::size_t countEnd(std::string_view text, std::size_t from) {
  from = digitsAt(text, from);
  if (from < text.size() && text[from] == '.') from = digitsAt(text, from + 1);
  return from;
}

// Calls `term` with each symbol and its count as written (empty for 1), in
// order; false, before any call, when a character belongs to no term.
template <class F>
bool forEachTerm(std::string_view formula, F term) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t at = 0; at < formula.size();) {
      const std::size_t length = symbolAt(formula.substr(at));
      if (length == 0) return false;
      const std::size_t end = countEnd(formula, at + length);
      if (pass == 1) term(formula.substr(at, length), formula.substr(at + length, end - at - length));
      at = end;
    }
  }
  return true;
}

}  // namespace

std::map<std::string, double> parseChemicalFormula(const std::string& formula, FormulaFaults faults) {
  const bool logged = faults == FormulaFaults::Logged;
  std::map<std::string, double> fractions;
  double total = 0;
  const bool parsed = forEachTerm(formula, [&](std::string_view symbol, std::string_view countText) {
    const PeriodicTable& table = PeriodicTable::getInstance(true);
    const double count = countText.empty() ? 1.0 : elements::decimalFromText(std::string(countText));
    const std::string name(symbol);
    const double mass = table.weight(table.getAtomicNumber(name)) * count;
    fractions[name] += mass;
    total += mass;
  });
  if (!parsed) {
    if (logged) KVR_LOG(warning) << "can't parse element formula: " << kvr::excerpt(formula);
    return {};
  }
  // "H0" names no matter at all: dividing by its zero mass would give NaN fractions.
  if (!fractions.empty() && !(total > 0)) {
    if (logged) KVR_LOG(warning) << "chemical formula without mass: " << kvr::excerpt(formula);
    return {};
  }
  // Counts of hundreds of digits may each be finite and their masses' sum
  // not: the fractions would be 0 or NaN.
  if (!std::isfinite(total)) {
    if (logged) KVR_LOG(warning) << "chemical formula whose mass is no finite number: " << kvr::excerpt(formula);
    return {};
  }
  for (auto& entry : fractions) entry.second /= total;
  return fractions;
}
