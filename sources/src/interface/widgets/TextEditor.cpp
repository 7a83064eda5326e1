/*
 * The dialog keeps no text itself: its setters and getter forward to the text area setupUi
 * creates.
 */
#include "interface/widgets/TextEditor.h"

#include "ui_TextEditor.h"

TextEditor::TextEditor(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TextEditor>()) {
  ui_->setupUi(this);
}

// Defaulted here because unique_ptr needs the complete Ui::TextEditor to delete it.
TextEditor::~TextEditor() = default;

void TextEditor::setMarkdown(const QString& text) { ui_->textEdit->setMarkdown(text); }

void TextEditor::setReadOnly(bool readOnly) { ui_->textEdit->setReadOnly(readOnly); }

void TextEditor::setText(const QString& text) { ui_->textEdit->setText(text); }

QString TextEditor::toPlainText() const { return ui_->textEdit->toPlainText(); }
