// Renders the application's desktop icons from the badge the window icon is
// made of, into a hicolor theme tree: the application icon and the icon of
// its recording files, at every size the desktop asks for.
//   render_desktop_icons <output folder> <application id>
#include "desktop/window/badge_image.h"
#include "resources/brand_resource.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: render_desktop_icons <output folder> <application id>\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    tovrinRegisterBrandResource();
    const QImage symbol(QStringLiteral(":/brand/tovrin-symbol.png"));
    if (symbol.isNull()) {
        std::fputs("render_desktop_icons: the brand symbol is missing\n", stderr);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QString icons[][2] = {{QStringLiteral("apps"), QString::fromLocal8Bit(argv[2])},
                                {QStringLiteral("mimetypes"), QStringLiteral("application-x-tovrin-recording")}};
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage badge = tovrin::desktop::badgeImage(symbol, size);
        for (const auto& [context, name] : icons) {
            const QString folder = QStringLiteral("hicolor/%1x%1/%2").arg(size).arg(context);
            if (!output.mkpath(folder) || !badge.save(output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")))) {
                std::fprintf(stderr, "render_desktop_icons: cannot write %s\n", qPrintable(output.filePath(folder)));
                return 1;
            }
        }
    }
    return 0;
}
