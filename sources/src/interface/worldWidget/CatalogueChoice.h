#pragma once
// The catalogue list of the detector-chain pages (camera sensor, lens,
// detector assembly): a combo box of the catalogue DataBase<T>, built-in
// entries with a lock, user entries with a user icon, each group in name order.
//
// The sensor and lens pages put one more entry first: the custom entry, which
// stands for a record the properties pane keeps for the page across pages and
// projects. The page is in the custom state while that entry is shown and in
// the catalogue state otherwise. The first change of a catalogue record turns
// it into the custom one under the name "<name>*"; every change copies the
// World's record into the custom record, and choosing the custom entry copies
// it back. CatalogueChoice<T> is that scheme; the pages give it their texts
// and hand it their edits of the record (editRecord), which reach the World
// through its change like every other edit.
//
// The list follows the World's record by name (followWorld), with its signals
// blocked: after the page's own operations and after an undo or redo that the
// page did not see. Otherwise the list could show one entry while the World
// holds another, and a delete would remove the World's entry from the
// catalogue but the shown one from the list.

#include <QComboBox>
#include <QIcon>
#include <QString>

#include "interface/bus/WorldAccessor.h"
#include "world/records/DataBase.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QWidget;
class World;

namespace editor {

// A page's Designer form, set up on the page: lets the members that need the
// form's widgets be built in the page's initialiser list.
template <class Form, class Page>
std::unique_ptr<Form> builtForm(Page* page) {
  auto form = std::make_unique<Form>();
  form->setupUi(page);
  return form;
}

QIcon customEntryIcon();
QIcon builtInEntryIcon();
QIcon userEntryIcon();

// Gives the list the plain row drawing of the catalogue lists.
void usePlainRows(QComboBox& list);

// The first entry from `first` on whose text is exactly the name; -1 when none.
int findEntry(const QComboBox& list, const std::string& name, int first = 0);

// Appends an entry with the lock or the user icon; its tooltip is its name
// when withToolTip is set.
void addCatalogueEntry(QComboBox& list, const std::string& name, bool user, bool withToolTip);

// Why the catalogue's last save failed, on a line of its own after a
// message naming the entry; empty when it says nothing.
template <class T>
QString catalogueFailure(const DataBase<T>& catalogue) {
  QString why = QString::fromStdString(catalogue.saveFailure());
  if (why.isEmpty()) return why;
  why[0] = why[0].toUpper();
  return "\n" + why + ".";
}

// Tells the user (parent: the page) why a typed name cannot be a catalogue
// file name: a path separator, "..", a control character. False then.
bool acceptFileName(QWidget* parent, const QString& name);

struct NameQuestion {
  QString title;      // of the text-input dialog
  QString label;
  QString usedTitle;  // of the box for a name already in the catalogue
  QString usedText;   // %1: the name
};

// Asks for a new catalogue name until the user cancels (nullopt) or gives one
// that is not empty, not `used` and can be a file name. Empty asks again;
// the two others say why first.
std::optional<std::string> askNewName(QWidget* parent, const NameQuestion& question,
                                      const std::function<bool(const std::string&)>& used);

// A warning box with Yes and No; true for Yes.
bool confirmDeletion(QWidget* parent, const QString& title, const QString& text);

template <class T>
class CatalogueChoice {
public:
  struct Texts {
    QString custom;  // the custom entry without a name
    QString errorTitle;
    QString notFound;  // %1: the name
    NameQuestion name;
    QString savingFailedTitle;
    QString savingFailed;  // followed by the name
    QString warningTitle;
    QString deleteQuestion;  // followed by the name
    QString removeFailed;    // followed by the name
  };

  struct Page {
    QWidget* widget;
    QComboBox* list;
    const World* world;
    T* custom;
    T& (*record)(World&);
    Texts (*texts)();
    // Records that have a catalogue entry and can become custom ones (a flat
    // panel is neither).
    bool (*listable)(const T&);
    // The page's refresh from the World.
    std::function<void()> refresh;
  };

  explicit CatalogueChoice(const Page& page) : page_(page) {}

  // Plain rows; the custom entry, then the listable built-in and user
  // entries; the World's entry shown (followWorld).
  void fill();
  // Shows the entry of the World's record, else the custom entry labelled with
  // the World's name ("<custom>" without one); nothing for a record that is
  // not listable. Signals blocked.
  void followWorld();
  bool isCustom() const { return page_.list->currentIndex() <= 0; }
  // An edit of the World's record through the World's change. The first
  // change of a catalogue record's values appends "*" to its name in the same
  // change (an edit that changes no value leaves the name); once the World
  // took it the list shows the custom entry and the record becomes the
  // custom record.
  WorldAccessor::Applied editRecord(const std::function<void(T&)>& write);
  // The entry at index was made current: the World takes its record through
  // its change and the page is refreshed, showing the World's entry (the old
  // one after a refusal). A name the catalogue lost is said and the list goes
  // back to the World's entry.
  void select(int index);
  // Saves the World's record under a new name as a user entry, which is then
  // selected.
  void saveAs();
  // Removes the World's entry from the catalogue after a question; then the
  // World takes the record of the entry that is shown, through its change.
  void remove();
  // Catalogue state: save disabled, remove enabled for a user entry. Custom
  // state: save enabled, remove disabled.
  void showButtons(QPushButton& save, QPushButton& remove) const;

private:
  const T& worldRecord() const { return readThrough(page_.record, *page_.world); }
  // The list on the custom entry, which takes the World's record.
  void switchToCustom();
  QString customText(const T& record) const;
  bool isUserEntry(const std::string& name) const;

  Page page_;
};

}  // namespace editor
