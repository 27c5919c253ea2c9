/*
 * Formats messages as single prefixed lines and writes them to standard output or standard error.
 * Every public writer goes through putLine, which relies on terminalLine for the format.
 */
#include "app/launch/terminal_lines.h"

#include "core/translation.h"

#include <QByteArray>

#include <cstdio>

namespace tovrin::desktop {

namespace {

void putLine(std::FILE* stream, const QString& text) {
    const QByteArray line = terminalLine(text);
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    // Flushed per line, so that it is out even if the process ends abruptly afterwards.
    std::fflush(stream);
}

} // namespace

QByteArray terminalLine(const QString& text) {
    // One line whatever the text holds: a message with line breaks is joined.
    QString single = text.trimmed();
    // Outer breaks are already trimmed, so "a\nb\n" ends as "a b" after the prefix.
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QByteArrayLiteral("TovrinMeasurement: ") + single.toLocal8Bit() + '\n';
}

void sayWhyItEnds(const QString& reason) {
    putLine(stderr, reason);
}

void sayWhatWasWritten(const QString& written) {
    putLine(stdout, tr("自检通过，已写入 %1").arg(written));
}

void sayNotice(const QString& notice) {
    putLine(stderr, notice);
}

} // namespace tovrin::desktop
