// Renders the application's desktop icons into a hicolor theme tree, at
// every size the desktop asks for: the application icon, the badge the
// window icon is made of, and the icon of its recording files, a page with a
// folded corner that carries the symbol, so that a recording is not taken
// for the program in the file manager.
//   render_desktop_icons <output folder> <application id>
#include "desktop/window/badge_image.h"
#include "resources/brand_resource.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A size x size premultiplied ARGB page: white, outlined, its top right
// corner folded, the symbol in its lower part.
QImage documentImage(const QImage& symbol, int size) {
    QImage page(size, size, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double n = size;
    const double left = 0.17 * n;
    const double right = 0.83 * n;
    const double top = 0.06 * n;
    const double bottom = 0.94 * n;
    const double fold = 0.22 * n;
    QPainterPath outline;
    outline.moveTo(left, top);
    outline.lineTo(right - fold, top);
    outline.lineTo(right, top + fold);
    outline.lineTo(right, bottom);
    outline.lineTo(left, bottom);
    outline.closeSubpath();
    const QPen edge(QColor(0x8a, 0x93, 0x9e), std::max(1.0, n / 48.0));
    painter.setPen(edge);
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    painter.setBrush(QColor(0xd5, 0xda, 0xe0));
    painter.drawPath(corner);
    const QSize box(static_cast<int>(0.46 * n), static_cast<int>(0.46 * n));
    const QImage scaled = symbol.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPointF((n - scaled.width()) / 2.0, 0.36 * n + (0.5 * n - scaled.height()) / 2.0), scaled);
    return page;
}

} // namespace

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
    const QString applicationId = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::pair<QString, QImage> icons[] = {
            {QStringLiteral("apps/") + applicationId, tovrin::desktop::badgeImage(symbol, size)},
            {QStringLiteral("mimetypes/application-x-tovrin-recording"), documentImage(symbol, size)}};
        for (const auto& [name, image] : icons) {
            const QString file = QStringLiteral("hicolor/%1x%1/%2.png").arg(size).arg(name);
            const QString folder = file.section(QLatin1Char('/'), 0, -2);
            if (!output.mkpath(folder) || !image.save(output.filePath(file))) {
                std::fprintf(stderr, "render_desktop_icons: cannot write %s\n", qPrintable(output.filePath(folder)));
                return 1;
            }
        }
    }
    return 0;
}
