#pragma once

// The date-time editor's picker window "dateTimePickerPopup". Private to the
// panels library and its tests.

#include "desktop/panels/date_time_edit.h"

#include <QFrame>

class QCalendarWidget;
class QComboBox;
class QSpinBox;

namespace tovrin::desktop {

class DateTimeEdit::Popup : public QFrame {
public:
    static constexpr int kWidth = 364;
    static constexpr int kGapToEditor = 4;

    explicit Popup(DateTimeEdit& editor);

    // Theme, value, size, then placement next to the editor; shown on top.
    void showPickerPopup();

    // Shows value (today and the current time when it is invalid) without
    // writing anything back to the editor.
    void load(const QDateTime& value);

    // The picker's date and time (0 ms) onto the editor, when it is valid
    // and differs from what the editor holds.
    void writeToEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // F4 and Alt+Down close the picker from whichever of its parts has the
    // keyboard, as they open it from the editor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void connectHandlers();
    void applyLanguage();
    void applyTheme();
    void followCalendarPage(int year, int month);
    void placeNextToEditor();

    DateTimeEdit& editor_;
    QCalendarWidget* calendar_ = nullptr;
    QSpinBox* year_ = nullptr;
    QComboBox* month_ = nullptr;
    QSpinBox* hour_ = nullptr;
    QSpinBox* minute_ = nullptr;
    QSpinBox* second_ = nullptr;
    bool syncing_ = false;
};

} // namespace tovrin::desktop
