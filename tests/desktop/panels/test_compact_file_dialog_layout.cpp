// The tidy-up every file dialog gets before it is shown, on the framework's
// own widget-based dialog and on a dialog without its grid.
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using tovrin::desktop::compactFileDialogLayout;

namespace {

QStringList buttonProblems(QDialog& dialog) {
    QStringList problems;
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (box == nullptr) {
        return {QStringLiteral("no button box")};
    }
    if (box->buttons().isEmpty()) {
        problems.append(QStringLiteral("no buttons"));
    }
    for (QAbstractButton* button : box->buttons()) {
        if (button->minimumHeight() != 36 || button->maximumHeight() != 36 || button->minimumWidth() < 88) {
            problems.append(button->text());
        }
    }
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

bool is36High(QWidget* widget) {
    return widget != nullptr && widget->minimumHeight() == 36 && widget->maximumHeight() == 36;
}

} // namespace

class CompactFileDialogLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void theWidgetDialogIsTidied() {
        QFileDialog dialog(nullptr, QStringLiteral("Open"), QDir::tempPath(), QStringLiteral("Recordings (*.tov)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        QVERIFY(grid != nullptr);
        compactFileDialogLayout(&dialog);
        QVERIFY(grid->verticalSpacing() >= 6);
        QVERIFY(is36High(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))));
        QVERIFY(is36High(dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))));
        QCOMPARE(buttonProblems(dialog), QStringList());
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QCOMPARE(box->layout()->spacing(), grid->verticalSpacing());
        QVERIFY(grid->itemAt(grid->indexOf(box))->alignment().testFlag(Qt::AlignTop));
    }

    void aDialogWithoutGridStillGetsTallControls() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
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
        compactFileDialogLayout(nullptr);
        QVERIFY(is36High(type));
    }
};

QTEST_MAIN(CompactFileDialogLayoutTest)
#include "test_compact_file_dialog_layout.moc"
