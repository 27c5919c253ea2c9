// The tidy-up every file dialog gets before it is shown, on the framework's
// own widget-based dialog and on a dialog without its grid.
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using tovrin::desktop::compactFileDialogLayout;

namespace {

// Collects the problems as texts instead of stopping at the first, so comparing with an empty list
// names what is wrong. A missing box ends the search at once, because the later checks go through
// its pointer.
QStringList buttonProblems(QDialog& dialog) {
    QStringList problems;
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (box == nullptr) {
        return {QStringLiteral("no button box")};
    }
    // Without this a box that lost its buttons would pass, since the loop below would have nothing
    // to look at.
    if (box->buttons().isEmpty()) {
        problems.append(QStringLiteral("no buttons"));
    }
    for (QAbstractButton* button : box->buttons()) {
        // Equal minimum and maximum fix the height at 36 px, while the width has only a lower
        // limit, so a longer text may make a button wider than 88 px.
        if (button->minimumHeight() != 36 || button->maximumHeight() != 36 || button->minimumWidth() < 88) {
            problems.append(button->text());
        }
    }
    // A button box lays its buttons out with stretches between or beside them; one that is left
    // over is reported by its place in the layout.
    for (int i = 0; i < box->layout()->count(); ++i) {
        if (box->layout()->itemAt(i)->spacerItem() != nullptr) {
            problems.append(QStringLiteral("spacer %1").arg(i));
        }
    }
    if (box->layout()->contentsMargins() != QMargins() || box->contentsMargins() != QMargins()) {
        problems.append(QStringLiteral("margins"));
    }
    return problems;
}

// Takes the result of findChild directly: a control that was not found gives false and fails the
// check instead of being dereferenced.
bool is36High(QWidget* widget) {
    return widget != nullptr && widget->minimumHeight() == 36 && widget->maximumHeight() == 36;
}

} // namespace

// The cases go from the framework's dialog to bare ones. The first checks the sizes and spacings
// set by compactFileDialogLayout, the second what they leave for the file list once the dialog is
// shown, and the last two what still happens when the grid, the button box or the dialog itself is
// absent.
class CompactFileDialogLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void theWidgetDialogIsTidied() {
        QFileDialog dialog(nullptr, QStringLiteral("Open"), QDir::tempPath(), QStringLiteral("Recordings (*.tov)"));
        // Has to come before the layout is asked for: the platform's own dialog has no widgets or
        // grid to work on.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        QVERIFY(grid != nullptr);
        compactFileDialogLayout(&dialog);
        QVERIFY(grid->verticalSpacing() >= 6);
        QVERIFY(is36High(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))));
        QVERIFY(is36High(dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))));
        QCOMPARE(buttonProblems(dialog), QStringList());
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // The gap between the buttons follows the gap between the grid's rows; without a grid it
        // is a fixed 8, as a later case checks.
        QCOMPARE(box->layout()->spacing(), grid->verticalSpacing());
        QVERIFY(grid->itemAt(grid->indexOf(box))->alignment().testFlag(Qt::AlignTop));
    }

    // At the size the dialog opens with, the list of files shows every
    // column's heading and a recording's name, size, type and date whole.
    void theFileListShowsItsColumnsWhole_data() {
        QTest::addColumn<int>("acceptMode");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen);
        QTest::newRow("save") << int(QFileDialog::AcceptSave);
    }
    void theFileListShowsItsColumnsWhole() {
        QFETCH(int, acceptMode);
        QTemporaryDir folder;
        // The ending has to match the dialog's name filter or the list would stay empty, and the
        // 33 characters give the name column something wide to show.
        QFile recording(folder.filePath(QStringLiteral("bridge-test-2026-12-16-142233.tov")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write(QByteArray(123456, 'x'));
        // Closing flushes the 123456 bytes, so the listed size is the full one.
        recording.close();
        QFileDialog dialog(nullptr, QStringLiteral("Open"), folder.path(), QStringLiteral("Recordings (*.tov)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(acceptMode));
        dialog.setViewMode(QFileDialog::Detail);
        compactFileDialogLayout(&dialog);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list != nullptr);
        // The file model reads the folder in the background, so the row arrives some time after
        // show(). The folder is new and holds one file, hence exactly one row.
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
        QCoreApplication::processEvents();
        QHeaderView* header = list->header();
        QStringList cut;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            // The wider of heading and contents decides: a heading of 60 px over a date of 140 px
            // needs 140. The cast is there because QTreeView makes sizeHintForColumn protected,
            // while its base class has it public.
            const int needed = std::max(header->sectionSizeHint(column), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column));
            if (header->sectionSize(column) < needed) {
                cut << QStringLiteral("column %1 \"%2\": %3 px of %4")
                           .arg(column)
                           .arg(list->model()->headerData(column, Qt::Horizontal).toString())
                           .arg(header->sectionSize(column))
                           .arg(needed);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Sections can be moved, so the last one on screen is looked up by its visual place.
        // Starting at 500 with a width of 120 it ends at 620, and a viewport narrower than that
        // would cut it off.
        const int lastRight = header->sectionViewportPosition(header->logicalIndex(header->count() - 1)) +
                              header->sectionSize(header->logicalIndex(header->count() - 1));
        QVERIFY2(lastRight <= list->viewport()->width(),
                 qPrintable(QStringLiteral("columns end at %1 of %2 px").arg(lastRight).arg(list->viewport()->width())));
    }

    void aDialogWithoutGridStillGetsTallControls() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
        // The controls are looked up by object name, so the bare dialog uses the names found in
        // the framework's dialog.
        name->setObjectName(QStringLiteral("fileNameEdit"));
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        box->setObjectName(QStringLiteral("buttonBox"));
        layout->addWidget(name);
        layout->addWidget(box);
        compactFileDialogLayout(&dialog);
        QVERIFY(is36High(name));
        QCOMPARE(buttonProblems(dialog), QStringList());
        QCOMPARE(box->layout()->spacing(), 8);
    }

    void aDialogWithoutButtonsIsLeftWithItsEdits() {
        QDialog dialog;
        auto* type = new QComboBox(&dialog);
        type->setObjectName(QStringLiteral("fileTypeCombo"));
        compactFileDialogLayout(&dialog);
        // A null dialog has to be accepted without any effect.
        compactFileDialogLayout(nullptr);
        QVERIFY(is36High(type));
    }
};

QTEST_MAIN(CompactFileDialogLayoutTest)
#include "test_compact_file_dialog_layout.moc"
