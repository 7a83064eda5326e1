#pragma once
// What the source page's files share about source kinds: the names and types
// of the fixed kinds and the resource folders the lists come from.

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

#include "interface/worldWidget/EditorPage.h"

struct Source;
class World;

namespace sourcepage {

inline const char* const kReflexionName = "X-ray tube - Extended";
inline const char* const kOldReflexionName = "X-ray tube";
inline const char* const kTransmissionName = "X-ray tube - transmission";
inline const char* const kMonochromaticName = "Monochromatic";
inline const char* const kDefaultAnode = "Tungsten";
inline const char* const kSpectraFolder = "/spectrums/";

bool isReflexion(int type);
// Types 1 to 3.
bool isTube(int type);
// The type a name of the type list stands for; spectra files are type 0.
int typeOfName(const std::string& name);
// "/reflexionTube/" or "/transmissionTube/"; only for tubes.
QString tubeFolderOf(int type);
// The folder's entries in name order; an absent folder has none.
QStringList folderEntries(const World& world, const QString& folder);
// The wanted anode when the folder has it, else "Tungsten", else the first; empty without tables.
QString anodeWanted(const QStringList& entries, const QString& wanted);
// Tube folder -> the anode the source had when it last left a tube of that
// folder: a switch back to that tube takes it again (a reflexion tube's
// Copper is no transmission tube's, and the switch there took Tungsten).
using AnodesHad = std::map<QString, QString>;

// The units the fields show the source record's values in.
inline constexpr editor::ShownUnit kTubeCurrent{6};     // A; the record holds µA
inline constexpr editor::ShownUnit kRingCurrent{3};     // A; the record holds mA
inline constexpr editor::ShownUnit kGap{3};             // m; the record holds mm
inline constexpr editor::ShownUnit kAnodeThickness{6};  // m; the record holds µm

// The energy width shown: full width at half maximum in percent of the
// energy, sigma x 235.5 / energy, with the fewest digits that give the
// line's sigma back when typed (energyWidthSigma): 8 eV at 10 keV is 0.1884 %.
double shownEnergyWidth(const Source& source);
// The sigma, in eV, of a width typed in percent of the energy, worked out on
// the typed digits: 0.1884 % of 10 keV is 8 eV, not 8.000000000000002.
double energyWidthSigma(double percent, double energy);

// An entry for a stored name the folder lacks, marked so that the next
// refresh can take it away again.
int addMissingEntry(QComboBox& list, int index, const QString& name);
void removeMissingEntries(QComboBox& list);

// A slider position for a value; values beyond the slider's integers stop at its ends.
int sliderPosition(double value);

// The voltages the voltage slider stops at, in volts, ascending: the range's
// ends and the round values between them, 16 to a decade (1, 1.2, 1.4 ... 8,
// 9 times a power of ten), so that the stops of a short slider over a range of
// two decades lie some pixels apart and a drag lands on values a user can aim
// at. The spin box takes any value. One stop when the range is empty.
std::vector<double> voltageStops(double minimum, double maximum);
// The index of the stop nearest to `volts` (the first of two equally near).
int nearestStop(const std::vector<double>& stops, double volts);

}  // namespace sourcepage
