/*
 * Loads a compiled translation and registers it with the application for one scope, so the
 * QCoreApplication must exist first.
 */
#pragma once
// The build's French catalogue, installed for a test's length.

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace document::test {

class French {
public:
  French() {
    loaded_ = translator_.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/fr.qm"));
    // A failed load installs nothing and texts stay untranslated, which loaded() tells.
    if (loaded_) QCoreApplication::installTranslator(&translator_);
  }
  ~French() { QCoreApplication::removeTranslator(&translator_); }
  French(const French&) = delete;
  French& operator=(const French&) = delete;
  bool loaded() const { return loaded_; }

private:
  QTranslator translator_;
  bool loaded_ = false;
};

}  // namespace document::test
