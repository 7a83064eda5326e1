// What the build puts into the resources folder for the shell: the compiled
// translations in "i18n", the version history and the manuals folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

const QString kResources = PELORIX_RESOURCES_DIR;
const QString kCatalogues = PELORIX_SOURCE_DIR "/sources/src/interface/resources/translations";

TEST(ResourcesFolder, FrenchTranslationLoadsUnderItsNativeName) {
  ASSERT_TRUE(QFileInfo::exists(kResources + "/i18n/fr.qm"));
  // As the main window loads it: the locale name from the file name, Qt adds ".qm".
  QTranslator translator;
  translator.setObjectName(QLocale("fr").nativeLanguageName());
  ASSERT_TRUE(translator.load("fr", kResources + "/i18n"));
  EXPECT_EQ(translator.language(), "fr");
  EXPECT_EQ(translator.objectName(), QString::fromUtf8("français"));
}

TEST(ResourcesFolder, EveryCatalogueIsCompiledAndNoneIsEnglish) {
  const QStringList compiled = QDir(kResources + "/i18n").entryList({"*.qm"}, QDir::Files);
  QStringList expected;
  for (const QString& ts : QDir(kCatalogues).entryList({"*.ts"}, QDir::Files))
    expected << QFileInfo(ts).completeBaseName() + ".qm";
  EXPECT_EQ(compiled, expected);
  // English is the built-in language; a catalogue of it would list it twice.
  for (const QString& name : compiled) EXPECT_FALSE(name.startsWith("en")) << qPrintable(name);
}

TEST(ResourcesFolder, VersionHistoryIsMarkdownInUtf8WithThisVersion) {
  QFile file(kResources + "/history.txt");
  ASSERT_TRUE(file.open(QFile::ReadOnly));
  const QByteArray bytes = file.readAll();
  QTextCodec::ConverterState state;
  const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
  EXPECT_EQ(state.invalidChars, 0) << "not UTF-8";
  EXPECT_TRUE(text.contains(QRegularExpression("^#+ .*1\\.4\\.12", QRegularExpression::MultilineOption)))
      << "no heading for version 1.4.12";
}

TEST(ResourcesFolder, ManualsFolderExists) { EXPECT_TRUE(QFileInfo(kResources + "/doc").isDir()); }

}  // namespace
