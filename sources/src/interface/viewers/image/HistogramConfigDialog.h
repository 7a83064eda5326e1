#pragma once
// Settings of a histogram: the number of bins, and either automatic edges or
// a low and a high edge typed by the user. OK checks the two edges and keeps
// the dialog open with a warning while they are not usable. A caller builds
// it with the current settings, runs it through dialogs::exec and, once it is
// accepted, reads the four values back.

#include <QDialog>

#include <memory>

namespace Ui {
class HistogramConfigDialog;
}

class HistogramConfigDialog : public QDialog {
  Q_OBJECT

public:
  // The edge fields show lowEdge and highEdge, also with automatic edges on;
  // ticking the option later puts the automatic edges in them.
  HistogramConfigDialog(int nbBins, bool autoEdges, float autoLowEdge, float autoHighEdge, float lowEdge,
                        float highEdge, QWidget* parent = nullptr);
  ~HistogramConfigDialog() override;

  // Read as every numeric field reads typed text; 0 when the field holds no
  // count of bins (it may be empty).
  int getNbBins() const;
  // 0 when the field holds no number.
  float getLowEdge() const;
  float getHighEdge() const;
  bool isAutoEdgeConfig() const;

public slots:
  // Refuses, with a warning saying why, an edge that is no finite single-precision
  // number and a low edge not strictly below the high edge.
  void accept() override;

private:
  void onAutoEdgesClicked(bool checked);

  std::unique_ptr<Ui::HistogramConfigDialog> ui_;
  float autoLowEdge_;
  float autoHighEdge_;
};
