#include "desktop/panels/numeric_entry.h"

#include "desktop/panels/number_refusal.h"
#include "desktop/panels/typed_number.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QValidator>

#include <optional>
#include <utility>

namespace tovrin::desktop {

namespace {

const char* const kGuardedProperty = "numberEntryWhole";
// The value the field held when the user began the entry now typed; unset
// between entries.
const char* const kEntryStartProperty = "numberEntryStart";
// Set while the field's keyboard tracking is held off for an unreadable text.
const char* const kTrackingHeldProperty = "numberEntryTrackingHeld";

QLineEdit* lineEditOf(const QAbstractSpinBox& field) {
    return field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// The number between the field's prefix and suffix, as they are now.
QStringView numberPart(const QAbstractSpinBox& field, const QString& text) {
    QString prefix;
    QString suffix;
    if (const auto* whole = qobject_cast<const QSpinBox*>(&field)) {
        prefix = whole->prefix();
        suffix = whole->suffix();
    } else if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&field)) {
        prefix = decimal->prefix();
        suffix = decimal->suffix();
    }
    QStringView number(text);
    if (!prefix.isEmpty() && number.startsWith(prefix)) {
        number = number.mid(prefix.size());
    }
    if (!suffix.isEmpty() && number.endsWith(suffix)) {
        number.chop(suffix.size());
    }
    return number;
}

// A number with a thousands separator in it is one the field cannot read
// whole: the spin box itself would drop the separator and read "2,5", typed
// by someone used to a decimal comma, as 25.
bool unreadable(const QAbstractSpinBox& field, const QString& text) {
    const QString separator = field.locale().groupSeparator();
    return text != field.specialValueText() && !separator.isEmpty() && numberPart(field, text).contains(separator);
}

// While the text is one the spin box cannot read as the user means it, it
// reads none of it as it is typed: no keystroke hands the model the value
// without a separator, and the spin box does not write its own reading of a
// trimmed text back over what is being typed.
void holdReading(QAbstractSpinBox& field) {
    if (field.keyboardTracking()) {
        field.setProperty(kTrackingHeldProperty, true);
        field.setKeyboardTracking(false);
    }
}

void resumeReading(QAbstractSpinBox& field) {
    if (field.property(kTrackingHeldProperty).toBool()) {
        field.setProperty(kTrackingHeldProperty, false);
        field.setKeyboardTracking(true);
    }
}

void endEntry(QAbstractSpinBox& field) {
    field.setProperty(kEntryStartProperty, QVariant());
}

// The field takes a number typed whole: its value when its range and
// decimals hold it exactly.
bool holds(const QAbstractSpinBox& field, const TypedNumber& number) {
    if (const auto* whole = qobject_cast<const QSpinBox*>(&field)) {
        return number.decimals == 0 && number.value >= whole->minimum() && number.value <= whole->maximum();
    }
    if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&field)) {
        return number.decimals <= decimal->decimals() && number.value >= decimal->minimum() &&
               number.value <= decimal->maximum();
    }
    return false;
}

// Reads the entry whole before the spin box would read what it can of it
// (the spin box would read "1e-9" into a field of 6 decimals, which then
// shows 0 and holds another value): a number the field holds exactly becomes
// its value; anything else is refused, and said: the field and the model,
// through its signals, go back to the value they held before the user began
// typing.
void readEntry(QAbstractSpinBox& field, const NumberNotice& notice) {
    const QLineEdit* edit = lineEditOf(field);
    if (edit == nullptr) {
        return;
    }
    const QString typed = edit->text();
    if (!typed.isEmpty() && typed == field.specialValueText()) {
        clearRefusalMark(field);
        return;
    }
    const std::optional<TypedNumber> number = readTypedNumber(numberPart(field, typed));
    if (number && holds(field, *number)) {
        field.setProperty("value", number->value);
        clearRefusalMark(field);
        return;
    }
    const QVariant start = field.property(kEntryStartProperty);
    field.setProperty("value", start.isValid() ? start : field.property("value"));
    const QString refusal = numberRefusalNotice(field, numberPart(field, typed).toString());
    markRefused(field, refusal);
    if (notice) {
        notice(refusal);
    }
}

// The field's own validator, with whatever the user types kept in view as
// typed: a keystroke dropped without a word would join the digits around it
// ("1.5e-3" would read 1.53). What the field cannot read itself is
// Intermediate, read whole or refused when the entry ends.
class WholeNumberValidator final : public QValidator {
public:
    WholeNumberValidator(QAbstractSpinBox* field, const QValidator* own) : QValidator(field), field_(field), own_(own) {}

    State validate(QString& input, int& position) const override {
        if (own_ == nullptr) {
            return Acceptable;
        }
        // The own validator may refuse a keystroke or trim the text; only
        // its prefix and suffix, put back where the user erased them, are
        // taken from it.
        if (!unreadable(*field_, input)) {
            QString own = input;
            int ownPosition = position;
            const State state = own_->validate(own, ownPosition);
            if (state != Invalid && numberPart(*field_, own) == numberPart(*field_, input)) {
                resumeReading(*field_);
                input = own;
                position = ownPosition;
                return state;
            }
        }
        holdReading(*field_);
        return Intermediate;
    }
    void fixup(QString& input) const override {
        if (own_ != nullptr) {
            own_->fixup(input);
        }
    }

private:
    QAbstractSpinBox* field_;
    QPointer<const QValidator> own_;
};

bool isEntryKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Whatever makes a spin box read its text: Enter, a step by key, wheel or
// button, leaving the field or hiding it.
bool readsTheText(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
        return isEntryKey(static_cast<const QKeyEvent&>(event).key());
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Watches the guarded fields: notes the value an entry starts from at its
// first keystroke and reads the entry whole before the spin box reads it.
// Whatever ends an entry (Enter, a step, leaving or hiding the field, or
// taking the focus anew) makes the next keystroke start a new one.
class EntryWatch final : public QObject {
public:
    EntryWatch(QObject* parent, NumberNotice notice) : QObject(parent), notice_(std::move(notice)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A field being destroyed still sends events (its hiding) after it
        // stopped being a spin box.
        auto* field = qobject_cast<QAbstractSpinBox*>(watched);
        if (field == nullptr) {
            return false;
        }
        if (readsTheText(*event)) {
            readEntry(*field, notice_);
            endEntry(*field);
        } else if (event->type() == QEvent::FocusIn) {
            endEntry(*field);
        } else if (event->type() == QEvent::KeyPress && !field->property(kEntryStartProperty).isValid()) {
            field->setProperty(kEntryStartProperty, field->property("value"));
        }
        return false;
    }

private:
    NumberNotice notice_;
};

// Integer and decimal fields; date and time fields have no separator.
void guardNumberField(QObject* object, EntryWatch* watch) {
    auto* field = qobject_cast<QAbstractSpinBox*>(object);
    if (field == nullptr || (qobject_cast<QSpinBox*>(object) == nullptr && qobject_cast<QDoubleSpinBox*>(object) == nullptr)) {
        return;
    }
    QLineEdit* edit = lineEditOf(*field);
    if (edit == nullptr || edit->validator() == nullptr || field->property(kGuardedProperty).toBool()) {
        return;
    }
    field->setProperty(kGuardedProperty, true);
    edit->setValidator(new WholeNumberValidator(field, edit->validator()));
    field->installEventFilter(watch);
    QObject::connect(field, &QAbstractSpinBox::editingFinished, field, [field] { endEntry(*field); });
    QObject::connect(edit, &QLineEdit::textEdited, field, [field] { clearRefusalMark(*field); });
}

class NumberFieldGuard final : public QObject {
public:
    NumberFieldGuard(QObject* owner, NumberNotice notice) : QObject(owner), watch_(new EntryWatch(this, std::move(notice))) {}

    EntryWatch* watch() const { return watch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            guardNumberField(watched, watch_);
        }
        return false;
    }

private:
    EntryWatch* watch_;
};

} // namespace

void acceptNumbersWhole(QObject* owner, NumberNotice notice) {
    auto* guard = new NumberFieldGuard(owner, std::move(notice));
    // Fields polished before now are not polished again.
    for (QWidget* widget : QApplication::allWidgets()) {
        guardNumberField(widget, guard->watch());
    }
    QCoreApplication::instance()->installEventFilter(guard);
}

} // namespace tovrin::desktop
