/*
 * Keeps three things in step for a sensor, lens or scintillator page: the World's record, the
 * page's custom record and the combo box that shows which of them is in use. Row 0 is the custom
 * record and the rows from 1 on are catalogue entries, found again by their text. Edits, choices,
 * savings and deletions reach the World through WorldAccessor::change, which may not apply them,
 * so the list is set from what the World holds afterwards. Signals of the list are blocked while
 * this code moves it, or the page would take that for a choice of the user's.
 */
#include "interface/worldWidget/CatalogueChoice.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/WidgetHelpers.h"
#include "world/records/CatalogueFiles.h"
#include "world/records/DataBase.h"
#include "world/World.h"

namespace editor {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QIcon customEntryIcon() { return QIcon(":/commonDark/custom.svg"); }
QIcon builtInEntryIcon() { return QIcon(":/commonDark/lock.svg"); }
QIcon userEntryIcon() { return QIcon(":/commonDark/user.svg"); }

// The delegate is a child of the list and so does not outlive it.
void usePlainRows(QComboBox& list) { list.setItemDelegate(new QStyledItemDelegate(&list)); }

// Returns the first row from the given one on whose text equals the name, or -1. Callers here
// start at 1, because row 0 may bear the same name without being a catalogue entry.
int findEntry(const QComboBox& list, const std::string& name, int first) {
  const QString text = qt(name);
  for (int i = std::max(first, 0); i < list.count(); ++i)
    if (list.itemText(i) == text) return i;
  return -1;
}

// The row is appended, so any sorting is up to the caller. Adding to an empty list also selects
// the row and signals it, so callers block the signals first.
void addCatalogueEntry(QComboBox& list, const std::string& name, bool user, bool withToolTip) {
  list.addItem(user ? userEntryIcon() : builtInEntryIcon(), qt(name));
  if (withToolTip) list.setItemData(list.count() - 1, qt(name), Qt::ToolTipRole);
}

// The length is counted in UTF-8 bytes, not characters: an accented letter such as é takes two.
bool acceptFileName(QWidget* parent, const QString& name) {
  const std::string text = name.toStdString();
  if (catalogue::isSafeFileName(text)) return true;
  // A long name is quoted by its ends: the box stays the size of a box.
  const QString quoted = QString::fromStdString(kvr::excerpt(text));
  const QString why =
      text.size() > catalogue::kLongestName
          ? QCoreApplication::translate("CatalogueChoice",
                                        "The name %1 is too long for a file name: it may have at most %2 bytes. "
                                        "Please choose a shorter one.")
                .arg(quoted)
                .arg(catalogue::kLongestName)
          : QCoreApplication::translate("CatalogueChoice",
                                        "The name %1 cannot be used as a file name: it must not contain "
                                        "\"/\", \"\\\", \"..\" or control characters. Please choose "
                                        "something else.")
                .arg(quoted);
  dialogs::warning(parent, QCoreApplication::translate("CatalogueChoice", "Invalid name"), why);
  return false;
}

// Repeats until the user cancels or gives a usable name. An empty one is asked for again in
// silence. A name in use is reported before its fitness as a file name is checked, so each attempt
// brings at most one message.
std::optional<std::string> askNewName(QWidget* parent, const NameQuestion& question,
                                      const std::function<bool(const std::string&)>& used) {
  for (;;) {
    bool ok = false;
    const QString text = dialogs::getText(parent, question.title, question.label, QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    if (text.isEmpty()) continue;
    const std::string name = text.toStdString();
    if (used(name)) {
      dialogs::warning(parent, question.usedTitle, question.usedText.arg(text));
      continue;
    }
    if (acceptFileName(parent, text)) return name;
  }
}

// Anything but Yes counts as a refusal, including closing the box.
bool confirmDeletion(QWidget* parent, const QString& title, const QString& text) {
  return dialogs::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

template <class T>
QString CatalogueChoice<T>::customText(const T& record) const {
  // A custom record that bears a catalogue name would show that name twice.
  const bool named = !record.name.empty() && page_.listable(record) &&
                     !DataBase<T>::getInstance().hasElement(record.name);
  return named ? shownName(record.name) : page_.texts().custom;
}

template <class T>
bool CatalogueChoice<T>::isUserEntry(const std::string& name) const {
  // isUserElement throws for a name that the catalogue does not hold, such as
  // a custom "X*" or a project's own sensor.
  const DataBase<T>& catalogue = DataBase<T>::getInstance();
  return catalogue.hasElement(name) && catalogue.isUserElement(name);
}

template <class T>
void CatalogueChoice<T>::fill() {
  QComboBox& list = *page_.list;
  usePlainRows(list);
  {
    // Clearing the list and adding its first row both change the current index, which would
    // otherwise reach the page as a selection.
    const QSignalBlocker blocker(list);
    list.clear();
    list.addItem(customEntryIcon(), customText(*page_.custom));
    const DataBase<T>& catalogue = DataBase<T>::getInstance();
    // Built-in entries come first, then the user's, each group in the order the catalogue gives.
    for (bool user : {false, true})
      for (const std::string& name : catalogue.getElementNames(user))
        if (page_.listable(catalogue.getElement(name))) addCatalogueEntry(list, name, user, true);
  }
  followWorld();
}

// Selects the row of the World's record without telling the page. "Lab" with an entry gets that
// row, while "Lab*" without one renames row 0 and selects it. A record that the page does not list
// leaves the list as it is.
template <class T>
void CatalogueChoice<T>::followWorld() {
  const T& record = worldRecord();
  if (!page_.listable(record)) return;
  QComboBox& list = *page_.list;
  const QSignalBlocker blocker(list);
  const int entry = findEntry(list, record.name, 1);
  if (entry >= 1) {
    list.setCurrentIndex(entry);
    return;
  }
  list.setCurrentIndex(0);
  list.setItemText(0, record.name.empty() ? page_.texts().custom : shownName(record.name));
}

// Run after an edit: shows row 0 under the record's new name and keeps a copy of the record, so
// that choosing row 0 later brings it back. If row 0 is current already, its text stays and just
// the copy is renewed.
template <class T>
void CatalogueChoice<T>::switchToCustom() {
  const T& record = worldRecord();
  if (!page_.listable(record)) return;
  if (!isCustom()) {
    const QSignalBlocker blocker(page_.list);
    page_.list->setCurrentIndex(0);
    page_.list->setItemText(0, shownName(record.name));
  }
  *page_.custom = record;
}

template <class T>
WorldAccessor::Applied CatalogueChoice<T>::editRecord(const std::function<void(T&)>& write) {
  // Settled before the change, while the list still shows the entry being edited. "X" becomes
  // "X*"; at the next edit the list is on row 0, so no second star follows.
  const bool renamed = !isCustom() && page_.listable(worldRecord());
  T& (*record)(World&) = page_.record;
  const WorldAccessor::Applied applied = WorldAccessor::change(*page_.world, [&](World& w) {
    T& edited = record(w);
    const T before = edited;
    write(edited);
    // A write that leaves the record equal adds no star, so retyping the same value does not
    // rename it.
    if (renamed && !(edited == before)) edited.name += "*";
  });
  // A change that was not applied must leave both the list and the custom record alone.
  if (applied == WorldAccessor::Applied::Done) switchToCustom();
  return applied;
}

template <class T>
void CatalogueChoice<T>::select(int index) {
  // A combo box reports -1 when nothing is selected.
  if (index < 0) return;
  T chosen = *page_.custom;
  if (index > 0) {
    const QString name = page_.list->itemText(index);
    const DataBase<T>& catalogue = DataBase<T>::getInstance();
    if (!catalogue.hasElement(name.toStdString())) {
      const Texts texts = page_.texts();
      dialogs::warning(page_.widget, texts.errorTitle, texts.notFound.arg(name));
      followWorld();
      return;
    }
    chosen = catalogue.getElement(name.toStdString());
  }
  T& (*record)(World&) = page_.record;
  WorldAccessor::change(*page_.world, [record, &chosen](World& w) { record(w) = chosen; });
  // Runs even if the change was not applied, since the list has already moved to the chosen row
  // and may have to go back.
  page_.refresh();
}

template <class T>
void CatalogueChoice<T>::saveAs() {
  DataBase<T>& catalogue = DataBase<T>::getInstance();
  const Texts texts = page_.texts();
  const auto name =
      askNewName(page_.widget, texts.name, [&catalogue](const std::string& n) { return catalogue.hasElement(n); });
  if (!name) return;
  T saved = worldRecord();
  saved.name = *name;
  // The catalogue comes first: if it fails to store the entry, the World keeps its record and its
  // name.
  if (!catalogue.addElement(saved)) {
    dialogs::warning(page_.widget, texts.savingFailedTitle, texts.savingFailed + qt(*name) + catalogueFailure(catalogue));
    return;
  }
  // A name only: nothing the images are made from changes.
  T& (*record)(World&) = page_.record;
  WorldAccessor::change(*page_.world, [record, &saved](World& w) { record(w) = saved; });
  QComboBox& list = *page_.list;
  {
    // The World already holds the new entry's record under its new name:
    // the page's selection must not run.
    const QSignalBlocker blocker(list);
    addCatalogueEntry(list, *name, true, true);
    list.setCurrentIndex(list.count() - 1);
    list.setItemText(0, texts.custom);
  }
  page_.refresh();
}

template <class T>
void CatalogueChoice<T>::remove() {
  const Texts texts = page_.texts();
  // The name comes from the World, not from the row shown, and is copied because the record is
  // replaced further down.
  const std::string name = worldRecord().name;
  if (!confirmDeletion(page_.widget, texts.warningTitle, texts.deleteQuestion + qt(name))) return;
  DataBase<T>& catalogue = DataBase<T>::getInstance();
  if (!catalogue.removeElement(name)) {
    dialogs::warning(page_.widget, texts.warningTitle, texts.removeFailed + qt(name));
    return;
  }
  QComboBox& list = *page_.list;
  {
    // The neighbour that takes the entry's place is no choice of the user's.
    const QSignalBlocker blocker(list);
    const int entry = findEntry(list, name, 1);
    if (entry >= 1) {
      list.removeItem(entry);
      // Of six rows, removing row 3 selects 3, now the next entry, and removing row 5 selects
      // min(5, 4) = 4, the previous one. With a single entry, min(1, 0) = 0 falls back to the
      // custom row.
      list.setCurrentIndex(std::min(entry, list.count() - 1));
    }
  }
  const int shown = list.currentIndex();
  const bool entryShown = shown >= 1;
  const T next = entryShown ? catalogue.getElement(list.itemText(shown).toStdString()) : *page_.custom;
  T& (*record)(World&) = page_.record;
  // The entry is already deleted here. If this change is not applied, the World keeps its record,
  // which then has no entry any more.
  WorldAccessor::change(*page_.world, [record, &next, entryShown](World& w) {
    record(w) = next;
    // The detector no longer is the catalogue assembly it was chosen as.
    if (entryShown) w.detector.name.clear();
  });
  page_.refresh();
}

// At most one button is enabled: saving for a custom record, deleting for a user entry, and
// neither for a built-in one.
template <class T>
void CatalogueChoice<T>::showButtons(QPushButton& save, QPushButton& remove) const {
  const bool custom = isCustom();
  save.setEnabled(custom);
  remove.setEnabled(!custom && isUserEntry(worldRecord().name));
}

// The member templates are defined in this source file, so a page for another record type needs
// its own line here, or it will not link.
template class CatalogueChoice<Screen>;
template class CatalogueChoice<Lens>;
template class CatalogueChoice<Scintillator>;

}  // namespace editor
