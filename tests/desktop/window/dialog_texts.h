// Whether a dialog shows its texts whole: every visible label and button is
// at least as large as its text needs (a wrapped label as high as its lines
// at its width) and lies inside the dialog.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QtTest>

namespace testsupport {

// The texts that are cut; empty when all show whole.
inline QStringList cutTexts(QDialog& dialog) {
    QStringList cut;
    const QRect inside = dialog.rect();
    const auto outside = [&](const QWidget* widget) {
        return !inside.contains(QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size()));
    };
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                            : label->width() >= label->sizeHint().width();
        if (!fits || outside(label)) {
            cut.append(label->text());
        }
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisible() && (button->width() < button->sizeHint().width() || outside(button))) {
            cut.append(button->text());
        }
    }
    return cut;
}

// The rows of a test over both themes and the three languages: columns
// "dark" and "language".
inline void addThemeLanguageRows() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("language");
    for (const bool dark : {false, true}) {
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            QTest::addRow("%s, %s", dark ? "dark" : "light", language) << dark << QString::fromLatin1(language);
        }
    }
}

} // namespace testsupport
