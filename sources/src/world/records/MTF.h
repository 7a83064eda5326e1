#pragma once
// Detector modulation transfer function: a radial curve sampled from frequency
// 0 at a fixed step, produced by a model or read from a data file. Frequencies
// are in cycles per pixel and model widths in pixels, because every consumer
// asks for its filter with pixel sizes of 1.

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct MTF {
  enum Model : std::int32_t { None = 0, Gaussian = 1, Lorentzian = 2, DataFile = 3, Curve = 4 };

  // Any model above 4 behaves like Curve: the curve is kept as set or read.
  std::int32_t model = Lorentzian;
  std::vector<float> data;  // sample k belongs to the frequency k * Fs
  double Fs = 0.0;          // frequency step, cycles per pixel
  std::vector<double> param;
  QString filename;  // data file of the DataFile model

  // Lorentzian of 2 pixels full width, curve computed: what a detector starts with.
  MTF();

  // Recomputes the curve from model, param and filename; DataFile may throw.
  void update();
  void computeLorentzian();
  void computeGaussian();
  // Reads filename ("frequency;value" lines). Empty filename: nothing happens.
  // A bad file throws std::invalid_argument and leaves data and Fs unchanged.
  void loadFile();

  void setModel(std::int32_t newModel, std::vector<double> params);
  void setParameters(std::vector<double> params);

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;

  // nx*ny filter in FFT order, entry (i, j) at i + nx*j, 1 at frequency 0 and 0
  // beyond the curve. Empty when the curve is empty.
  std::vector<float> getFilter(std::size_t nx, std::size_t ny, double pixelSizeX, double pixelSizeY) const;

  bool operator==(const MTF& other) const;
  bool operator!=(const MTF& other) const { return !(*this == other); }
  std::uint64_t hash() const;
};
