#pragma once
// What every editor page of the properties pane shares. A page edits the World
// it was built with, on the GUI thread, and keeps no copy of it:
//
//  - Filling a page from the World (constructor, updateUI) sets every field
//    with its signals blocked, so filling never writes anything back.
//  - Handlers listen only to what the user does: SpinBox::valueChanged (sent
//    when editing ends or on a step), activated, clicked, textEdited, pressed.
//  - A handler hands its new value to WorldAccessor::change as an edit of the
//    World and then shows the World: the new value, or the old one after a
//    refusal. It asks nothing and tells nobody itself: the project's document
//    compares the set-up before and after, asks about stored results only
//    when what they were computed from changed, and gives the change its
//    undo step, its unsaved mark and the removal of stale results.
//  - An edit writes through the World it is given only (it may run on a
//    copy first): a page's own state (its lists, a custom record) follows
//    after the change is made.
//  - Boxes and file choosers go through the dialog seam only.
//  - A page logs at info severity when it is created and destroyed (PageLog).
//
// bindField and bindCheckBox are that handler for a field that maps to one
// value of the World; pages write the others out, in the same order.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "world/World.h"

namespace editor {

// Largest value of a field whose World value is a 32-bit integer: a larger
// one would not survive the conversion.
inline constexpr double kInt32FieldMaximum = 2147483647.0;

// How a numeric field shows its value and what it accepts.
struct FieldSetUp {
  int mode = spinbox::kFixed;
  QString unit;
  double minimum = std::numeric_limits<double>::lowest();
  double maximum = std::numeric_limits<double>::max();
  int precision = -1;  // -1: the field's own
  bool adaptiveStep = false;
};
void setUp(SpinBox& field, const FieldSetUp& s);

// How a field shows a World value in another unit of the same quantity, a
// power of ten apart: g/cm3 for kg/m3, A for the tube's µA, percent for a
// fraction. Both ways move the decimal point of the number (see
// spinbox::shiftDecimal), never multiply in binary, so that typing what the
// field shows gives the World's value back to the bit: 1.001 g/cm3 is the
// 1001 kg/m3 a file holds, where 1.001 x 1000 is 1000.9999999999999.
struct ShownUnit {
  int decades;  // World value = shown value x 10^decades
  double stored(double shown) const { return spinbox::shiftDecimal(shown, decades); }
  double shown(double stored) const { return spinbox::shiftDecimal(stored, -decades); }
};
inline constexpr ShownUnit kPercentOfOne{-2};

// Fill or restore a field without emitting its signals. A number outside the
// field's range is shown as it is and marked, never clamped
// (SpinBox::showStored): a value of the World changes only by the user's edit.
void setSilently(SpinBox& field, double value);
void setSilently(QCheckBox& box, bool checked);
void setSilently(QComboBox& list, int index);
void setSilently(QLineEdit& edit, const QString& text);
// A line field holds at most maxLength() characters (32767 unless set): a
// longer text put there would be cut, and the first keystroke would store
// the cut text in the World. Such a text is shown by its ends in a field made
// read-only whose tooltip says why; a text that fits makes the field as it was.
void showWhole(QLineEdit& edit, const QString& text);
// Whether the field shows a text by its ends (showWhole): its text() is not the value.
bool showsCut(const QLineEdit& edit);

// A field value as the World stores it: integers truncated toward zero.
template <class T>
T storedValue(double value) {
  if constexpr (std::is_integral_v<T>)
    return static_cast<T>(std::trunc(value));
  else
    return static_cast<T>(value);
}

// Connects the field's user edits to handler(double).
template <class Page, class Handler>
QMetaObject::Connection onEdited(SpinBox* field, Page* page, Handler handler) {
  return QObject::connect(field, QOverload<double>::of(&QDoubleSpinBox::valueChanged), page, handler);
}

// The whole handler of a field that edits one value of the World (reached by
// access(World&)): the value handed to the World's change, then the field
// showing what the World holds, the old value after a refusal, a truncated
// count after an acceptance.
template <class Page, class Access>
QMetaObject::Connection bindField(Page* page, SpinBox* field, const World* world, Access access) {
  return onEdited(field, page, [field, world, access](double value) {
    using Stored = std::decay_t<decltype(readThrough(access, *world))>;
    WorldAccessor::change(*world, [access, value](World& w) { access(w) = storedValue<Stored>(value); });
    setSilently(*field, static_cast<double>(readThrough(access, *world)));
  });
}

// The same for a check box and a bool of the World.
template <class Page, class Access>
void bindCheckBox(Page* page, QCheckBox* box, const World* world, Access access) {
  QObject::connect(box, &QCheckBox::clicked, page, [box, world, access](bool checked) {
    WorldAccessor::change(*world, [access, checked](World& w) { access(w) = checked; });
    setSilently(*box, readThrough(access, *world));
  });
}

// "<name> created" at construction and "<name> destroyed" at destruction,
// both at info severity. A page holds one as a member.
class PageLog {
public:
  explicit PageLog(std::string name);
  ~PageLog();
  PageLog(const PageLog&) = delete;
  PageLog& operator=(const PageLog&) = delete;

private:
  std::string name_;
};

}  // namespace editor
