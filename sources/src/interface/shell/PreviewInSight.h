#pragma once
// Tells when a view that shows the preview comes into sight (the projection
// tab, or the 3-D view with its detector screen): its page is shown, by a
// change of tab or by the window's own showing. The document then asks for
// the preview a project owes, whichever view it is.

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

class PreviewInSight : public QObject {
  Q_OBJECT

public:
  // Watches the pages; `inSight` runs before a page's own show event.
  PreviewInSight(std::vector<QWidget*> pages, std::function<void()> inSight, QObject* parent = nullptr);
  // Whether one of the pages is in sight now (a project opened with it in front).
  bool anyVisible() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::vector<QWidget*> pages_;
  std::function<void()> inSight_;
};
