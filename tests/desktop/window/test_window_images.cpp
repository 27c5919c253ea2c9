// The painted and laid-out builders of the window: the freeze button's
// snowflake, the device connection error dialog and the information card.
#include "modal_dialog.h"

#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/device_connection_error_dialog.h"
#include "desktop/window/info_card.h"
#include "desktop/window/snowflake_icon.h"
#include "tests/support/contrast_check.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QtMath>
#include <QtTest>

#include <memory>

using namespace tovrin::desktop;

namespace {

// The pixel of a 2x image under a logical point.
QColor pixelAt(const QImage& image, QPointF logical) {
    // A logical point doubles to physical coordinates, and pixel i has its centre at i + 0.5, so
    // taking off 0.5 before rounding picks the nearest pixel: logical (18, 24.8) becomes 35.5 and
    // 49.1, pixel (36, 49).
    return image.pixelColor(qRound(logical.x() * 2.0 - 0.5), qRound(logical.y() * 2.0 - 0.5));
}

// The point at radius r from the flake's centre (7, 7), at angle degrees
// clockwise from straight up.
QPointF aroundCentre(double r, double degrees) {
    const double a = qDegreesToRadians(degrees);
    // Image y grows downwards, hence the minus before the cosine: 0 degrees at r = 4 gives (7, 3),
    // above the centre, and 90 degrees gives (11, 7), to its right.
    return {7.0 + r * std::sin(a), 7.0 - r * std::cos(a)};
}

// The search goes through all descendants and gives null when no label has that object name.
QLabel* labelNamed(QWidget& parent, const char* name) {
    return parent.findChild<QLabel*>(QLatin1String(name));
}

} // namespace

// The builders are called directly, without a main window. Painted icons are checked by sampling
// single pixels, so the sample points are tied to the drawn shapes and have to move with them.
class WindowImagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every data row, also one that failed and returned early, so a dark row does not
    // leave its theme to the next test.
    void cleanup() { setTheme(Theme::Light, false); }

    // Three arm pairs 60 degrees apart in the colour given, nothing between
    // them and nothing at the edges.
    void snowflakeHasSixArms_data() {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("live, light") << QColor(QStringLiteral("#526783"));
        QTest::newRow("frozen, dark") << QColor(QStringLiteral("#38bdf8"));
    }
    void snowflakeHasSixArms() {
        QFETCH(QColor, colour);
        const QPixmap flake = snowflakeIcon(colour);
        // QPixmap::size() counts physical pixels: 28 at a ratio of 2 is a 14 x 14 logical icon,
        // which puts the centre at (7, 7).
        QCOMPARE(flake.size(), QSize(28, 28));
        QCOMPARE(flake.devicePixelRatio(), 2.0);
        const QImage image = flake.toImage();
        for (const QPoint corner : {QPoint(0, 0), QPoint(27, 0), QPoint(0, 27), QPoint(27, 27)}) {
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
        }
        for (int arm = 0; arm < 6; ++arm) {
            const QColor onArm = pixelAt(image, aroundCentre(4.0, 60.0 * arm));
            // The threshold lies below 255 to leave room for antialiasing along a thin stroke. The
            // colour check after it uses rgb(), which leaves alpha out, so a slightly translucent
            // pixel still matches.
            QVERIFY2(onArm.alpha() > 200, qPrintable(QStringLiteral("arm %1").arg(arm)));
            QCOMPARE(onArm.rgb(), colour.rgb());
            // Halfway between two arms, at radius 5.6, the nearest arm's axis is 5.6 * sin(30°) =
            // 2.8 logical units away, over five physical pixels, so even a soft edge should leave
            // this pixel fully transparent.
            QCOMPARE(pixelAt(image, aroundCentre(5.6, 60.0 * arm + 30.0)).alpha(), 0);
        }
    }

    void errorDialogShowsTitleAndReason_data() {
        QTest::addColumn<QString>("detail");
        QTest::newRow("short reason") << QStringLiteral("无法打开串口");
        // Sixteen characters twelve times over make 192, which cannot fit on one line of a dialog
        // at most 540 px wide.
        QTest::newRow("long reason wraps") << QStringLiteral("设备连接已变化，请重新选择设备。").repeated(12);
    }
    void errorDialogShowsTitleAndReason() {
        QFETCH(QString, detail);
        QWidget parent;
        parent.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        // Declared after parent, so it is destroyed first. A widget deletes the children it still
        // has, and the unique_ptr would then delete the dialog a second time.
        const std::unique_ptr<QDialog> dialog =
            makeDeviceConnectionErrorDialog(&parent, QStringLiteral("连接设备失败"), detail);
        QCOMPARE(dialog->objectName(), QStringLiteral("deviceConnectionErrorDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("连接设备失败"));
        QVERIFY(dialog->isModal());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Sizes are read only once the dialog is exposed, because the layout has settled by then.
        QVERIFY2(dialog->width() >= 420 && dialog->width() <= 540, qPrintable(QString::number(dialog->width())));

        QLabel* title = labelNamed(*dialog, "deviceConnectionErrorTitle");
        QLabel* reason = labelNamed(*dialog, "deviceConnectionErrorDetail");
        QCOMPARE(title->text(), QStringLiteral("连接设备失败"));
        QCOMPARE(reason->text(), detail);
        // The whole reason is on screen, inside the dialog, and can be copied.
        QVERIFY(reason->wordWrap());
        QVERIFY(reason->geometry().right() < dialog->width());
        // heightForWidth gives the height the wrapped text needs at the width the label really
        // got; a lower label would cut the last lines.
        QVERIFY(reason->height() >= reason->heightForWidth(reason->width()));
        QVERIFY(reason->textInteractionFlags() & Qt::TextSelectableByMouse);
        reason->setSelection(0, int(detail.size()));
        QCOMPARE(reason->selectedText(), detail);

        QLabel* icon = labelNamed(*dialog, "deviceConnectionErrorIcon");
        QCOMPARE(icon->size(), QSize(36, 36));
        // Twice the label's 36 px in each direction, so the icon stays sharp on a 2x screen.
        QCOMPARE(icon->pixmap().size(), QSize(72, 72));

        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("deviceConnectionErrorButtons"));
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QVERIFY(ok->isDefault());
        QVERIFY(ok->width() >= 84);
        QVERIFY(testsupport::lowContrastTexts(*dialog, {}).isEmpty());
        ok->click();
        // The click only closes the dialog; the unique_ptr keeps the object alive, so its result
        // can still be read.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
    }

    void showingTheErrorRunsItModally() {
        QWidget parent;
        QString shownTitle;
        // Has to be set up before the call below, which does not return until the dialog is
        // closed; accept() in the callback is what ends it. The title is copied out because the
        // dialog no longer exists afterwards, and it stays empty if the callback never ran.
        testsupport::whenModal([&](QDialog& dialog) {
            shownTitle = dialog.windowTitle();
            QVERIFY(dialog.isModal());
            dialog.accept();
        });
        showDeviceConnectionError(&parent, QStringLiteral("断开设备失败"), QStringLiteral("无法断开所选设备，请重试。"));
        QCOMPARE(shownTitle, QStringLiteral("断开设备失败"));
        // The dialog is gone with the call.
        QVERIFY(parent.findChildren<QDialog*>().isEmpty());
    }

    // Ring and exclamation mark in the theme's reds on a tinted disc.
    void errorIconFollowsTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("disc");
        QTest::addColumn<QColor>("mark");
        QTest::newRow("light") << false << QColor(QStringLiteral("#fef2f2")) << QColor(QStringLiteral("#dc2626"));
        QTest::newRow("dark") << true << QColor(QStringLiteral("#3a181e")) << QColor(QStringLiteral("#fca5a5"));
    }
    void errorIconFollowsTheTheme() {
        QFETCH(bool, dark);
        QFETCH(QColor, disc);
        QFETCH(QColor, mark);
        const QPixmap icon = deviceConnectionErrorIcon(dark);
        QCOMPARE(icon.devicePixelRatio(), 2.0);
        const QImage image = icon.toImage();
        // The corner lies outside the round disc, so it stays transparent in both themes.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(pixelAt(image, {10, 18}).rgb(), disc.rgb()); // inside the disc, beside the mark
        QCOMPARE(pixelAt(image, {18, 15}).rgb(), mark.rgb()); // the stroke
        QCOMPARE(pixelAt(image, {18, 24.8}).rgb(), mark.rgb()); // the dot
        QCOMPARE(pixelAt(image, {18, 22}).rgb(), disc.rgb()); // the gap between them
    }

    void infoCardListsItsRows_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<InfoCardRows>("rows");
        // The log path is 80 characters without a space, far wider than the value column of a 420
        // px host, so it tests wrapping inside the card.
        QTest::newRow("rows, light") << false
                                     << InfoCardRows{{QStringLiteral("版本"), QStringLiteral("1.6.2")},
                                                     {QStringLiteral("会话日志"),
                                                      QStringLiteral("/home/user/.local/share/TovrinMeasurement/logs/"
                                                                     "TOVRIN_20300101_000000_abcdef.log")}};
        QTest::newRow("rows, dark") << true << InfoCardRows{{QStringLiteral("主机"), QStringLiteral("bench-1")}};
        // With no rows only the title label remains, and both loops over the rows are skipped.
        QTest::newRow("no rows") << false << InfoCardRows{};
    }
    void infoCardListsItsRows() {
        QFETCH(bool, dark);
        QFETCH(InfoCardRows, rows);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        QWidget host;
        host.setStyleSheet(mainWindowStyleSheet(dark ? Theme::Dark : Theme::Light));
        auto* layout = new QVBoxLayout(&host);
        QFrame* card = makeInfoCard(dark, QStringLiteral("软件"), rows, QStringLiteral("aboutSoftwareCard"));
        // The card is made without a parent; adding it to the layout hands it to host, which
        // deletes it.
        layout->addWidget(card);
        host.resize(420, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QCOMPARE(card->objectName(), QStringLiteral("aboutSoftwareCard"));
        QVERIFY(card->styleSheet().contains(dark ? QStringLiteral("#181b21") : QStringLiteral("#f8fafd")));
        const QList<QLabel*> labels = card->findChildren<QLabel*>();
        // One title and two labels for each row: two rows give five.
        QCOMPARE(labels.size(), 1 + 2 * rows.size());
        QCOMPARE(labels.front()->text(), QStringLiteral("软件"));
        auto* grid = card->findChild<QGridLayout*>();
        // An empty QGridLayout already reports one row, so an exact comparison would fail for the
        // card without rows.
        QCOMPARE(grid->rowCount() >= rows.size(), true);
        for (int i = 0; i < rows.size(); ++i) {
            auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(i, 0)->widget());
            auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(i, 1)->widget());
            QCOMPARE(label->text(), rows[i].first);
            // The fixed caption width makes the values start at the same x in every row.
            QCOMPARE(label->width(), 78);
            QCOMPARE(value->text(), rows[i].second);
            QVERIFY(value->wordWrap());
            QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
            QVERIFY(value->geometry().right() <= card->contentsRect().right());
        }
        // The values read against the card (the grey labels beside them are
        // captions, not readings).
        const QImage image = testsupport::renderWidget(host);
        for (int i = 0; i < rows.size(); ++i) {
            QWidget* value = grid->itemAtPosition(i, 1)->widget();
            // The image shows the whole host, so the value's rectangle is mapped from its own
            // coordinates to the host's before the pixels are read.
            const QRect area(value->mapTo(&host, QPoint(0, 0)), value->size());
            QVERIFY2(testsupport::textContrast(image, area) >= testsupport::kTextContrast,
                     qPrintable(QString::number(testsupport::textContrast(image, area))));
        }
    }
};

// Makes the QApplication that widgets and pixmaps need, then runs the slots. The class is defined
// in a source file, so its moc output is included after it.
QTEST_MAIN(WindowImagesTest)
#include "test_window_images.moc"
