#pragma once

// The editor of absolute start and end times: a date-time field showing
// seconds whose drop-down column opens a picker of its own (calendar, year
// and month selectors, hour / minute / second boxes). The picker writes every
// change to the editor at once, so closing it without confirming keeps the
// last value chosen.

#include <QDateTimeEdit>

namespace tovrin::desktop {

class DateTimeEdit : public QDateTimeEdit {
    Q_OBJECT

public:
    class Popup;

    DateTimeEdit(const QDateTime& initial, QWidget* parent);
    ~DateTimeEdit() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool inDropDownArea(const QPoint& position) const;
    void togglePicker();

    Popup* picker_;
};

} // namespace tovrin::desktop
