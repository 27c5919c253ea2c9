#pragma once

// What the about dialog shows about the software and the machine it runs on,
// and the text its copy button puts on the clipboard. The dialog and the copy
// read the same rows, so they never disagree.

#include "desktop/window/info_card.h"

#include <QString>

namespace tovrin::desktop {

class Controller;

// The (caption, value) rows of the dialog's two cards.
struct AboutRows {
    InfoCardRows software; // 软件版本, 记录格式
    InfoCardRows machine;  // 操作系统, 主机名称, 运行框架, 当前设备
};

// The rows as they stand now: the system's names, the Qt version running,
// the compiler of this build and the controller's device.
AboutRows aboutRows(const Controller& controller);

// "Qt <running version> · <compiler of this build>".
QString runtimeFrameworkText();

// The compiler as users know it: "GNU" is named "GCC", every other id is
// kept ("Clang"), followed by the version when there is one.
QString toolchainLabel(const QString& compilerId, const QString& compilerVersion);

// The controller's device description while real instruments are in use and
// it has one, else the note that the simulator runs.
QString currentDeviceText(const Controller& controller);

// The rights notice in the dialog's footer.
QString rightsNotice();

// "TOVRIN Measurement <version>", then one "caption: value" line per row of
// the software card and then of the machine card.
QString environmentInfoText(const AboutRows& rows);

} // namespace tovrin::desktop
