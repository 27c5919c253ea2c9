/*
 * Builds the about dialog from top to bottom: header, title, introduction, two cards of rows, and
 * a footer with the notice and the buttons. The theme and the rows are read once at the start, and
 * the cards and the copy button use that same set of rows. Widgets are made without a parent and
 * get one when their layout is installed in the dialog. The height is fixed last, because it
 * depends on everything added before it.
 */
#include "desktop/window/about_dialog.h"

#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/displays/brand_wordmark.h"
#include "desktop/displays/theme.h"
#include "desktop/window/about_environment.h"
#include "desktop/window/info_card.h"
#include "resources/brand_resource.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// Both the dialog's fixed width and the width its height is worked out for; the two must stay
// equal or the wrapped texts no longer fit.
constexpr int kDialogWidth = 600;

QLabel* brandSymbol() {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("aboutBrandSymbol"));
    // The image is read from the application's resources, so they are registered before the path
    // is opened.
    tovrinRegisterBrandResource();
    const QPixmap symbol(QStringLiteral(":/brand/tovrin-symbol.png"));
    if (!symbol.isNull()) {
        // The symbol is fitted inside 26 x 42 without distortion: a square image becomes 26 x 26.
        // When the image cannot be loaded, the label stays empty.
        label->setPixmap(symbol.scaled(26, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return label;
}

QLabel* wordmark(bool dark) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("aboutWordmark"));
    // The label is fixed to the size the picture is asked for. A picture has no text for a screen
    // reader, so the name is given separately.
    label->setPixmap(brandWordmark(136, 28, dark ? Theme::Dark : Theme::Light));
    label->setFixedSize(136, 28);
    // The brand name, the same in every language.
    label->setAccessibleName(QStringLiteral("TOVRIN"));
    return label;
}

QLabel* versionBadge(bool dark, const QString& version) {
    auto* badge = new QLabel(tr("正式版 v%1").arg(version));
    badge->setObjectName(QStringLiteral("aboutVersionBadge"));
    // The colours are written into the sheet for the theme passed in; nothing here changes them
    // afterwards.
    badge->setStyleSheet(
        dark ? QStringLiteral("QLabel{background:#1c3228;color:#4ade80;border:1px solid #24503c;border-radius:12px;"
                              "padding:4px 12px;font-weight:600;font-size:12px;}")
             : QStringLiteral("QLabel{background:#eef4ff;color:#2f61e8;border:1px solid #c7d9fc;border-radius:12px;"
                              "padding:4px 12px;font-weight:600;font-size:12px;}"));
    return badge;
}

// The row has no owner until the caller adds it to a layout. The stretch takes the spare width and
// so holds the badge at the right edge.
QHBoxLayout* headerRow(bool dark, const QString& version) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(brandSymbol(), 0, Qt::AlignVCenter);
    row->addWidget(wordmark(dark), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(versionBadge(dark, version), 0, Qt::AlignVCenter);
    return row;
}

QLabel* styledLabel(const QString& text, const char* objectName, const QString& styleSheet) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(objectName));
    label->setStyleSheet(styleSheet);
    return label;
}

} // namespace

// Copies the rows it is handed and reads nothing anew, so the text matches what the cards show.
void copyEnvironmentInfo(const AboutRows& rows, QAbstractButton& button) {
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr) {
        clipboard->setText(environmentInfoText(rows));
    }
    button.setText(tr("已复制"));
}

// The dialog has two owners, the returned pointer and its parent window, so the pointer must be
// released before the window is destroyed. Deleting the dialog first takes it off the window's
// list of children.
std::unique_ptr<QDialog> makeAboutDialog(QWidget* window, const Controller& controller) {
    const bool dark = darkThemeActive();
    const QString version = QString::fromLatin1(softwareVersion);
    const AboutRows rows = aboutRows(controller);

    auto dialog = std::make_unique<QDialog>(window);
    dialog->setObjectName(QStringLiteral("aboutSoftwareDialog"));
    dialog->setWindowTitle(tr("关于 TOVRIN 测量软件"));
    dialog->setFixedWidth(kDialogWidth);

    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    layout->addLayout(headerRow(dark, version));

    layout->addWidget(styledLabel(tr("TOVRIN 测量软件 %1").arg(version), "aboutTitleLabel",
                                  QStringLiteral("font-size:18px;font-weight:700;color:%1;")
                                      .arg(QLatin1String(dark ? "#f3f4f6" : "#111827"))));
    QLabel* intro = styledLabel(
        tr("面向 TOVRIN VMT620 高精度桥式数据采集器的独立桌面测量分析软件。\n"
           "支持多台 VMT620 并行连接、24 位原始码完整保留、TEDS 电子铭牌自动识别与灵敏度换算、"
           "跨电脑便携式多点标定、实时波形 / 数值卡片 / FFT 频谱监测、定时与多条件触发记录及离线回放导出。"),
        "aboutIntroLabel",
        QStringLiteral("font-size:13px;line-height:1.5;color:%1;").arg(QLatin1String(dark ? "#cbd5e1" : "#374151")));
    // Without wrapping, the long second paragraph would ask for one line far wider than the
    // dialog.
    intro->setWordWrap(true);
    layout->addWidget(intro);

    layout->addWidget(makeInfoCard(dark, tr("版本与产品信息"), rows.software, QStringLiteral("aboutSoftwareCard")));
    layout->addWidget(makeInfoCard(dark, tr("关于本机与运行环境"), rows.machine, QStringLiteral("aboutMachineCard")));

    auto* footer = new QHBoxLayout;
    // A shade darker (light) or lighter (dark) than the muted grey of the
    // other small print, so that the notice still reads at 4.5 : 1 against
    // the dialog's background.
    footer->addWidget(styledLabel(rightsNotice(), "aboutRightsNotice",
                                  QStringLiteral("font-size:11px;color:%1;")
                                      .arg(QLatin1String(dark ? "#7d8593" : "#5f6f86"))));
    footer->addStretch(1);
    auto* copy = new QPushButton(tr("复制环境信息"));
    copy->setObjectName(QStringLiteral("aboutCopyButton"));
    // The dialog opens with the focus here; Return still means 确定.
    copy->setAutoDefault(false);
    // The rows are captured by value because the local ones are gone by the time the button is
    // clicked. With the button as context, the connection ends when the button does.
    QObject::connect(copy, &QPushButton::clicked, copy, [rows, copy] { copyEnvironmentInfo(rows, *copy); });
    footer->addWidget(copy);
    auto* ok = new QPushButton(tr("确定"));
    ok->setObjectName(QStringLiteral("aboutOkButton"));
    ok->setDefault(true);
    ok->setMinimumWidth(84);
    // Accepting ends the exec() in showAboutDialog().
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    footer->addWidget(ok);
    layout->addLayout(footer);

    // Left to itself, a window guesses its height for the width its contents
    // would like, wider than the fixed one, and the wrapped texts lose their
    // last lines. The height is fitted to the real width, once the style
    // sheets have set the fonts.
    dialog->ensurePolished();
    // The side margins leave the contents 600 - 24 - 24 = 552 px. The height includes the top and
    // bottom margins, 42 px, and five gaps of 14 between the six rows, 70 px. A row added after
    // this line would not be counted.
    dialog->setFixedHeight(layout->totalHeightForWidth(kDialogWidth));
    return dialog;
}

// Blocks until the dialog is closed, then destroys it; the next call builds a new one.
void showAboutDialog(QWidget* window, const Controller& controller) {
    const std::unique_ptr<QDialog> dialog = makeAboutDialog(window, controller);
    dialog->exec();
}

} // namespace tovrin::desktop
