#pragma once
// A plain resizable dialog holding one text area. The main window shows the
// version history in it, as read-only Markdown.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TextEditor;
}

class TextEditor : public QDialog {
  Q_OBJECT

public:
  explicit TextEditor(QWidget* parent = nullptr);
  ~TextEditor() override;

  void setMarkdown(const QString& text);
  void setReadOnly(bool readOnly);
  // Rich text is recognised.
  void setText(const QString& text);
  QString toPlainText() const;

signals:
  // Declared for callers that connect to it; the dialog never emits it.
  void error(QString message);

private:
  std::unique_ptr<Ui::TextEditor> ui_;
};
