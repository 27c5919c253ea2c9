/*
 * Builds the language dialog, reads its choice back and reports the outcome of saving it.
 * showLanguageDialog runs the whole path: makeLanguageDialog fills the combo, exec waits for the
 * user, and only an accepted dialog passes its code through chosenLanguage to
 * saveLanguageAndReport. The steps share no state but the dialog itself.
 */
#include "desktop/window/language_dialog.h"

#include "core/current_language.h"
#include "core/language_codes.h"
#include "core/language_settings.h"
#include "core/translation.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// The only link between the two functions: makeLanguageDialog names the combo with it and
// chosenLanguage finds it by it.
const QString kLanguageCombo = QStringLiteral("interfaceLanguage");

} // namespace

std::unique_ptr<QDialog> makeLanguageDialog(QWidget* window) {
    auto dialog = std::make_unique<QDialog>(window);
    dialog->setObjectName(QStringLiteral("languageSettingsDialog"));
    dialog->setWindowTitle(tr("语言设置"));
    dialog->setMinimumWidth(440);

    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(new QLabel(tr("当前语言：%1").arg(languageDisplayName(currentLanguage()))));
    auto* hint = new QLabel(tr("选择界面语言。保存后，重新启动软件以应用到所有窗口。"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* languages = new QComboBox;
    languages->setObjectName(kLanguageCombo);
    for (const QString& code : {kSimplifiedChinese, kTraditionalChinese, kEnglish}) {
        // The display name is what the user reads; the code travels as item data, which the
        // preselection searches and chosenLanguage returns.
        languages->addItem(languageDisplayName(code), code);
    }
    // The choice waiting for the next start, which may differ from the one
    // running now.
    languages->setCurrentIndex(languages->findData(savedLanguage(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    auto* form = new QFormLayout;
    form->addRow(tr("界面语言"), languages);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setDefault(true);
    // Otherwise Cancel would become the default button on taking focus, and Enter there would no
    // longer save.
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

QString chosenLanguage(const QDialog& dialog) {
    const auto* languages = dialog.findChild<QComboBox*>(kLanguageCombo);
    return languages == nullptr ? QString() : languages->currentData().toString();
}

void saveLanguageAndReport(QWidget* window, const QString& language) {
    if (saveLanguage(language)) {
        QMessageBox::information(window, tr("语言设置"), tr("语言设置已保存。重新启动软件后生效。"));
    } else {
        QMessageBox::warning(window, tr("语言设置"), tr("无法保存语言设置，请检查本机设置文件的访问权限。"));
    }
}

void showLanguageDialog(QWidget* window) {
    const std::unique_ptr<QDialog> dialog = makeLanguageDialog(window);
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    // The accepted dialog is hidden but still alive here, so its combo can be read.
    saveLanguageAndReport(window, chosenLanguage(*dialog));
}

} // namespace tovrin::desktop
