// The language dialog: it offers the language saved for the next start, not
// the one running, saves the choice under "ui/language" and says in a message
// box on the window whether that worked. Settings are the test's own.
#include "dialog_texts.h"
#include "modal_dialog.h"

#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/language_dialog.h"
#include "tests/desktop/controller/private_storage.h"
#include "tests/support/contrast_check.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tovrin::desktop;

namespace {

const QString kKey = QStringLiteral("ui/language");

QSettings languageStore() { return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")); }

QComboBox* languageBox(QDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("interfaceLanguage"));
}

// The text of the dialog's first label: the running language.
QString runningLanguageText(QDialog& dialog) {
    auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
    return qobject_cast<QLabel*>(layout->itemAt(0)->widget())->text();
}

// What a message box showed before it was closed.
struct Report {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

// Answers the language dialog: picks language and saves, or cancels. A box
// that follows is read and closed.
std::optional<Report> answerLanguageDialog(QWidget& window, const QString& language, bool save) {
    auto report = std::make_shared<std::optional<Report>>();
    testsupport::whenModal([report, language, save](QDialog& dialog) {
        QComboBox* languages = languageBox(dialog);
        languages->setCurrentIndex(languages->findData(language));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (!save) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        testsupport::whenModal([report](QDialog& shown) {
            auto* box = qobject_cast<QMessageBox*>(&shown);
            if (box != nullptr) {
                *report = Report{box->windowTitle(), box->text(), box->icon(), box->parentWidget()};
            }
            shown.accept();
        });
        buttons->button(QDialogButtonBox::Save)->click();
    });
    showLanguageDialog(&window);
    return *report;
}

} // namespace

class LanguageDialogTest : public QObject {
    Q_OBJECT

    testsupport::PrivateStorage storage_;

private slots:
    void initTestCase() { QVERIFY(storage_.isValid()); }
    void init() { languageStore().clear(); }
    void cleanup() {
        setTheme(Theme::Light, false);
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, storage_.path() + "/settings");
    }

    void dialogOffersTheLanguages() {
        QWidget window;
        const std::unique_ptr<QDialog> dialog = makeLanguageDialog(&window);
        QCOMPARE(dialog->objectName(), QStringLiteral("languageSettingsDialog"));
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("语言设置"));
        QCOMPARE(dialog->minimumWidth(), 440);
        QCOMPARE(dialog->layout()->contentsMargins(), QMargins(24, 24, 24, 24));
        QCOMPARE(dialog->layout()->spacing(), 16);

        QComboBox* languages = languageBox(*dialog);
        QCOMPARE(languages->count(), 3);
        const QStringList codes{"zh_CN", "zh_TW", "en"};
        const QStringList names{"简体中文", "繁體中文", "English"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(languages->itemData(i).toString(), codes[i]);
            QCOMPARE(languages->itemText(i), names[i]);
        }
        auto* form = dialog->findChild<QFormLayout*>();
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(languages))->text(), QStringLiteral("界面语言"));

        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons->button(QDialogButtonBox::Save)->isDefault());
        QVERIFY(!buttons->button(QDialogButtonBox::Cancel)->autoDefault());
        QCOMPARE(buttons->buttons().size(), 2);
    }

    // Every text shows whole at the smallest width and reads against its
    // background, in each theme and language.
    void textsFitAndRead_data() { testsupport::addThemeLanguageRows(); }
    void textsFitAndRead() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        installLanguage(QCoreApplication::instance(), language);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        QWidget window;
        window.setStyleSheet(mainWindowStyleSheet(dark ? Theme::Dark : Theme::Light));
        const std::unique_ptr<QDialog> dialog = makeLanguageDialog(&window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // It opens at its smallest width.
        QCOMPARE(dialog->width(), 440);

        const QStringList cut = testsupport::cutTexts(*dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QStringList unreadable = testsupport::lowContrastTexts(*dialog, {});
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    // The combo box shows what the next start will use; the first line what
    // this one uses, in its own language.
    void currentItemIsTheSavedLanguage_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("runningText");
        QTest::newRow("nothing saved") << "en" << QVariant() << "zh_CN" << "Current language: English";
        QTest::newRow("saved differs from running") << "zh_CN" << QVariant("zh_TW") << "zh_TW" << "当前语言：简体中文";
        QTest::newRow("saved English") << "zh_TW" << QVariant("en") << "en" << "目前語言：繁體中文";
        QTest::newRow("saved in the wrong case") << "en" << QVariant("EN") << "zh_CN" << "Current language: English";
        QTest::newRow("saved unknown") << "zh_TW" << QVariant("fr") << "zh_CN" << "目前語言：繁體中文";
    }
    void currentItemIsTheSavedLanguage() {
        QFETCH(QString, running);
        QFETCH(QVariant, stored);
        QFETCH(QString, offered);
        QFETCH(QString, runningText);
        installLanguage(QCoreApplication::instance(), running);
        if (stored.isValid()) {
            languageStore().setValue(kKey, stored);
        }
        QWidget window;
        const std::unique_ptr<QDialog> dialog = makeLanguageDialog(&window);
        QCOMPARE(languageBox(*dialog)->currentData().toString(), offered);
        QCOMPARE(chosenLanguage(*dialog), offered);
        QCOMPARE(runningLanguageText(*dialog), runningText);
    }

    // Saving stores the choice and reports success, also when nothing
    // changes; cancelling stores nothing and says nothing. The dialog opened
    // again offers the saved language but still names the running one.
    void savingStoresTheChoice_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("a new language") << QVariant() << "en" << true << "en";
        QTest::newRow("the saved language again") << QVariant("zh_TW") << "zh_TW" << true << "zh_TW";
        QTest::newRow("back to simplified") << QVariant("en") << "zh_CN" << true << "zh_CN";
        QTest::newRow("cancelled") << QVariant("zh_TW") << "en" << false << "zh_TW";
    }
    void savingStoresTheChoice() {
        QFETCH(QVariant, stored);
        QFETCH(QString, chosen);
        QFETCH(bool, save);
        QFETCH(QString, storedAfter);
        if (stored.isValid()) {
            languageStore().setValue(kKey, stored);
        }
        QWidget window;
        const std::optional<Report> report = answerLanguageDialog(window, chosen, save);

        QCOMPARE(languageStore().value(kKey).toString(), storedAfter);
        QCOMPARE(report.has_value(), save);
        if (save) {
            QCOMPARE(report->title, QStringLiteral("语言设置"));
            QCOMPARE(report->text, QStringLiteral("语言设置已保存。重新启动软件后生效。"));
            QCOMPARE(report->icon, QMessageBox::Information);
            QCOMPARE(report->parent, &window);
        }
        QVERIFY(window.findChildren<QDialog*>().isEmpty());

        const std::unique_ptr<QDialog> again = makeLanguageDialog(&window);
        QCOMPARE(chosenLanguage(*again), storedAfter);
        QCOMPARE(runningLanguageText(*again), QStringLiteral("当前语言：简体中文"));
    }

    // A settings file that cannot be written: the user is told to check its
    // access, and the choice is not taken as saved. (The file's folder is
    // taken by a plain file, which stops every user, root included.)
    void unwritableSettingsGiveTheWarning() {
        const QString blocked = storage_.path() + "/blocked";
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);

        QWidget window;
        const std::optional<Report> report = answerLanguageDialog(window, QStringLiteral("en"), true);
        QVERIFY(report.has_value());
        QCOMPARE(report->title, QStringLiteral("语言设置"));
        QCOMPARE(report->text, QStringLiteral("无法保存语言设置，请检查本机设置文件的访问权限。"));
        QCOMPARE(report->icon, QMessageBox::Warning);
        QCOMPARE(report->parent, &window);
        QFile check(blocked);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("not a folder"));
    }
};

QTEST_MAIN(LanguageDialogTest)
#include "test_language_dialog.moc"
