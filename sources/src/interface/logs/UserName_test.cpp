// The user's folder on the log server, from the environment.

#include "UserName.h"

#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Sets USER, USERNAME and HOME for one case (nullopt: unset) and puts them back.
class UserEnvironment {
public:
  // The variables belong to the whole process, so each change made here is seen by all code that
  // runs until the destructor undoes it.
  UserEnvironment(std::optional<QByteArray> user, std::optional<QByteArray> userName, std::optional<QByteArray> home) {
    set("USER", user);
    set("USERNAME", userName);
    set("HOME", home);
  }
  ~UserEnvironment() {
    // An empty optional stands for a variable that did not exist. It is removed again and not set
    // to an empty string, so that unset and empty stay distinct for later tests.
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name.constData(), *value);
      else
        qunsetenv(name.constData());
    }
  }

private:
  void set(const QByteArray& name, const std::optional<QByteArray>& value) {
    // The old value has to be saved before the variable is changed below. qgetenv alone cannot
    // tell unset from empty, hence the separate question whether it is set.
    saved_[name] = qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt;
    if (value)
      qputenv(name.constData(), *value);
    else
      qunsetenv(name.constData());
  }
  std::map<QByteArray, std::optional<QByteArray>> saved_;
};

TEST(UserNameTest, BuildsAPlainFolderNameFromTheUser) {
  QTemporaryDir root;
  // The dot in the folder's name shows the difference between the two functions:
  // getCurrentUserName keeps it, logServerUserFolder replaces it.
  ASSERT_TRUE(QDir(root.path()).mkpath("carol.smith"));
  const QByteArray home = QDir(root.path()).filePath("carol.smith").toUtf8();
  struct Case {
    std::optional<QByteArray> user, userName, home;
    QString name, folder;
  };
  // "../../etc" has six dots and slashes before "etc", hence six underscores. The two ideographs
  // take six bytes in UTF-8 but give two underscores, one for each character. "ł" is not in the
  // table, so it becomes "_" and not "l". With HOME unset, Qt falls back to the root folder, which
  // has no name. Literals are split after some escapes, as in "\xB1""ez", because the "e" would
  // otherwise be read as another hexadecimal digit.
  const Case cases[] = {
      {"jdoe", "ignored", home, "jdoe", "jdoe"},
      {"Jane Doe", std::nullopt, home, "Jane Doe", "Jane_Doe"},
      {"", "bob", home, "bob", "bob"},
      {std::nullopt, "bob", home, "bob", "bob"},
      {"\xC3\x89lodie N\xC3\xBA\xC3\xB1""ez", std::nullopt, home, QString::fromUtf8("\xC3\x89lodie N\xC3\xBA\xC3\xB1""ez"),
       "Elodie_Nunez"},
      {"\xC5\x92uvre \xC3\x86sir", std::nullopt, home, QString::fromUtf8("\xC5\x92uvre \xC3\x86sir"), "OEuvre_AEsir"},
      {"../../etc", std::nullopt, home, "../../etc", "______etc"},
      {"..", std::nullopt, home, "..", "__"},
      {"a\\b:c", std::nullopt, home, "a\\b:c", "a_b_c"},
      {"\xE5\xB1\xB1\xE7\x94\xB0", std::nullopt, home, QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0"), "__"},
      {"w\xC5\x82odek", std::nullopt, home, QString::fromUtf8("w\xC5\x82odek"), "w_odek"},
      {std::nullopt, std::nullopt, home, "carol.smith", "carol_smith"},
      {"", "", home, "carol.smith", "carol_smith"},
      {std::nullopt, std::nullopt, std::nullopt, "AnonymousUser", "AnonymousUser"},
      {std::nullopt, std::nullopt, "/", "AnonymousUser", "AnonymousUser"},
  };
  for (const Case& c : cases) {
    // Lives for one round of the loop, so each case starts from the original environment and not
    // from what the case before it left.
    UserEnvironment environment(c.user, c.userName, c.home);
    EXPECT_EQ(getCurrentUserName(), c.name) << c.name.toStdString();
    EXPECT_EQ(logServerUserFolder(), c.folder) << c.name.toStdString();
  }
}

TEST(UserNameTest, ReplacesTheAccentedLettersOfItsTable) {
  const QString letters = QString::fromUtf8(
      "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xA1\xC5\x93\xC5\xBE\xC5\xB8\xC2\xA5\xC2\xB5"          // Š Œ Ž š œ ž Ÿ ¥ µ
      "\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84\xC3\x85\xC3\x86\xC3\x87"                  // À-Å Æ Ç
      "\xC3\x88\xC3\x89\xC3\x8A\xC3\x8B\xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F\xC3\x90\xC3\x91"  // È-Ë Ì-Ï Ð Ñ
      "\xC3\x92\xC3\x93\xC3\x94\xC3\x95\xC3\x96\xC3\x98\xC3\x99\xC3\x9A\xC3\x9B\xC3\x9C"  // Ò-Ö Ø Ù-Ü
      "\xC3\x9D\xC3\x9F\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7"  // Ý ß à-å æ ç
      "\xC3\xA8\xC3\xA9\xC3\xAA\xC3\xAB\xC3\xAC\xC3\xAD\xC3\xAE\xC3\xAF\xC3\xB0\xC3\xB1"  // è-ë ì-ï ð ñ
      "\xC3\xB2\xC3\xB3\xC3\xB4\xC3\xB5\xC3\xB6\xC3\xB8\xC3\xB9\xC3\xBA\xC3\xBB\xC3\xBC"  // ò-ö ø ù-ü
      "\xC3\xBD\xC3\xBF");                                                                // ý ÿ
  // Guards the test's own list: a letter missing here would leave its table entry untested.
  ASSERT_EQ(letters.size(), 69);
  // The 69 letters give 73 characters, because the four ligatures count double. Adjacent literals
  // are joined; the gaps only group the letters.
  EXPECT_EQ(replaceAccentedCharacters(letters),
            "SOEZsoezYYu" "AAAAAA" "AE" "C" "EEEE" "IIII" "D" "N" "OOOOOO" "UUUU" "Y" "s"
            "aaaaaa" "ae" "c" "eeee" "iiii" "o" "n" "oooooo" "uuuu" "y" "y");
  // Everything else is copied as it is.
  const QString others = QString::fromUtf8("plain 09_-/. \xC5\x82\xE2\x82\xAC\xC3\x97");  // ł € ×
  // "×" lies in Latin-1 among the accented capitals but is no letter, so it has to come through
  // unchanged.
  EXPECT_EQ(replaceAccentedCharacters(others), others);
}

}  // namespace
