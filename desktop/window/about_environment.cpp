/*
 * Gathers the software's and the machine's details as caption and value rows, and turns such rows
 * into plain text. aboutRows() asks the system, Qt and the controller when it is called and keeps
 * the answers as strings, so later changes do not reach rows already made. environmentInfoText()
 * works from the rows it is given and adds only the heading.
 */
#include "desktop/window/about_environment.h"

#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/window/build_toolchain.h"

#include <QStringList>
#include <QSysInfo>
#include <QtGlobal>

namespace tovrin::desktop {

namespace {

QString version() { return QString::fromLatin1(softwareVersion); }

} // namespace

// "GNU" with "13.2" gives "GCC 13.2"; "Clang" without a version gives "Clang"; a version without
// an id stands alone, with no leading space.
QString toolchainLabel(const QString& compilerId, const QString& compilerVersion) {
    const QString name = compilerId == QLatin1String("GNU") ? QStringLiteral("GCC") : compilerId;
    if (compilerVersion.isEmpty()) {
        return name;
    }
    return name.isEmpty() ? compilerVersion : name + QLatin1Char(' ') + compilerVersion;
}

QString runtimeFrameworkText() {
    // qVersion() asks the Qt library loaded at run time, which can be newer than the one compiled
    // against.
    return QStringLiteral("Qt %1 · %2")
        .arg(QString::fromLatin1(qVersion()),
             toolchainLabel(QString::fromLatin1(buildinfo::compilerId),
                            QString::fromLatin1(buildinfo::compilerVersion)));
}

QString currentDeviceText(const Controller& controller) {
    if (controller.realDevices() && !controller.deviceDescription().isEmpty()) {
        return controller.deviceDescription();
    }
    return tr("未连接真实采集器（当前为 VMT620 模拟模式）");
}

QString rightsNotice() {
    // No year: a build made again from the same sources shows the same text.
    return QStringLiteral("© TOVRIN · TovrinMeasurement %1").arg(version());
}

AboutRows aboutRows(const Controller& controller) {
    AboutRows rows;
    rows.software = {
        {tr("软件版本"), version()},
        {tr("记录格式"), tr(".tov 完整测量档案（保留原始码、采样率、传感器与标定快照）")},
    };
    rows.machine = {
        {tr("操作系统"),
         QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture())},
        {tr("主机名称"), QSysInfo::machineHostName()},
        {tr("运行框架"), runtimeFrameworkText()},
        {tr("当前设备"), currentDeviceText(controller)},
    };
    return rows;
}

QString environmentInfoText(const AboutRows& rows) {
    QStringList lines{QStringLiteral("TOVRIN Measurement %1").arg(version())};
    for (const InfoCardRows* card : {&rows.software, &rows.machine}) {
        for (const auto& [caption, value] : *card) {
            // Both places are filled in one call, so a value that itself contains "%1" is left as
            // it is.
            lines.append(QStringLiteral("%1: %2").arg(caption, value));
        }
    }
    // With the rows of aboutRows() this makes 1 + 2 + 4 = 7 lines, the last without a line break.
    return lines.join(QLatin1Char('\n'));
}

} // namespace tovrin::desktop
