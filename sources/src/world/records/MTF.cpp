#include "MTF.h"

#include "JsonArrays.h"
#include "RecordHash.h"
#include "RecordJson.h"

#include <QJsonArray>

#include <cmath>
#include <iostream>
#include <utility>

namespace {

constexpr std::size_t kModelSamples = 500;
constexpr double kPi = 3.14159265358979323846;

// Models 1 and 2 share their parameter checks; false means "no curve".
bool widthParameter(const std::vector<double>& param, std::vector<float>& data, double& width) {
  if (param.empty()) {
    std::cerr << "ERROR, MTF parameters not initialised !";
    data.clear();
    return false;
  }
  width = param[0];
  // A NaN width passes on purpose: its NaN curve shows up in the editor plot.
  if (width <= 0.0) {
    data.clear();
    return false;
  }
  return true;
}

}  // namespace

MTF::MTF() : param{2.0} { computeLorentzian(); }

void MTF::update() {
  switch (model) {
    case None:
      data.clear();
      break;
    case Gaussian:
      computeGaussian();
      break;
    case Lorentzian:
      computeLorentzian();
      break;
    case DataFile:
      loadFile();
      break;
    default:
      break;
  }
}

// The precision of each step (single or double) is part of the saved curve:
// projects compare curves sample by sample, so it must not drift.
void MTF::computeLorentzian() {
  double a = 0.0;
  if (!widthParameter(param, data, a)) return;
  const float c = static_cast<float>(a * kPi / std::log(2.0));
  const float c2 = c * c;
  data.resize(kModelSamples);
  Fs = 20.0 / static_cast<double>(static_cast<float>(kModelSamples) * c);
  for (std::size_t k = 0; k < kModelSamples; ++k) {
    const double f = static_cast<double>(k) * Fs;
    data[k] = static_cast<float>(1.0 / (f * f * static_cast<double>(c2) + 1.0));
  }
}

// param[0] is the full width at half maximum of the point spread function in
// pixels; s is then the standard deviation of its MTF in cycles per pixel.
void MTF::computeGaussian() {
  double p = 0.0;
  if (!widthParameter(param, data, p)) return;
  const double s = 1.0 / ((p / 2.355) * 6.283185307179586);
  data.resize(kModelSamples);
  Fs = s * 5.0 / static_cast<double>(kModelSamples);
  for (std::size_t k = 0; k < kModelSamples; ++k) {
    const double f = static_cast<double>(k) * Fs;
    data[k] = static_cast<float>(std::exp(f * f / (-2.0 * s * s)));
  }
}

void MTF::setModel(std::int32_t newModel, std::vector<double> params) {
  model = newModel;
  param = std::move(params);
  update();
}

void MTF::setParameters(std::vector<double> params) {
  param = std::move(params);
  update();
}

bool MTF::read(const QJsonObject& json) {
  using namespace recordjson;
  if (json.contains("model"))
    model = readInt32(json.value("model"), "model");
  if (json.contains("param")) {
    const QJsonArray values = readArray(json.value("param"), "param");
    if (!values.isEmpty()) {
      param.resize(static_cast<std::size_t>(values.size()));
      // Parameters travel through single precision, as the editors hold them.
      for (int i = 0; i < values.size(); ++i)
        param[i] = toFloat(values[i], "In \"mtf\"", "param[" + std::to_string(i) + "]");
    }
  }
  if (json.contains("data")) {
    const QJsonArray values = readArray(json.value("data"), "data");
    data.resize(static_cast<std::size_t>(values.size()));
    for (int i = 0; i < values.size(); ++i)
      data[i] = toFloat(values[i], "In \"mtf\"", "data[" + std::to_string(i) + "]");
  }
  if (json.contains("Fs")) Fs = readNumber(json.value("Fs"), "Fs");
  if (json.contains("filename")) filename = QString::fromStdString(readText(json.value("filename"), "filename"));
  update();
  return true;
}

void MTF::write(QJsonObject& json) const {
  json["model"] = model;
  json["param"] = jsonArrayOf(param);
  if (model == DataFile || model == Curve) {
    json["data"] = jsonArrayOf(data);
    json["Fs"] = Fs;
  }
  json["filename"] = filename;
}

bool MTF::operator==(const MTF& other) const {
  return model == other.model && data == other.data && Fs == other.Fs && param == other.param &&
         filename == other.filename;
}

std::uint64_t MTF::hash() const {
  using namespace recordhash;
  std::uint64_t h = ofInt32(model);
  for (float v : data) h = combine(h, ofFloat(v));
  h = combine(h, ofDouble(Fs));
  for (double p : param) h = combine(h, ofDouble(p));
  return combine(h, ofString(filename.toStdString()));
}
