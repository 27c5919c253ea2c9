/*
 * Runs the scripted instrument as a child process, steered through its standard input and read
 * line by line. Each line read is used up, so port() must come before waitForLine(), which drops
 * the lines that don't match.
 */
#include "served_instrument.h"

#include "tests/support/async_wait.h"

namespace testsupport {

ServedInstrument::ServedInstrument(const QStringList& options) {
    process_.start(QStringLiteral(TOVRIN_FAKE_INSTRUMENT_PTY), options);
}

ServedInstrument::~ServedInstrument() {
    stop();
}

QString ServedInstrument::port() {
    while (!process_.canReadLine() && process_.waitForReadyRead(tovrin::test::kAsyncLimitMs)) {
    }
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
}

bool ServedInstrument::waitForLine(const QString& line) {
    for (;;) {
        // Lines already buffered go first, as waitForReadyRead() only reports new output; its
        // limit restarts with each arrival.
        while (process_.canReadLine()) {
            if (QString::fromLocal8Bit(process_.readLine()).trimmed() == line) {
                return true;
            }
        }
        if (!process_.waitForReadyRead(tovrin::test::kAsyncLimitMs)) {
            return false;
        }
    }
}

void ServedInstrument::release() {
    process_.write("\n");
    // Pushes the newline out even when no event loop runs.
    process_.waitForBytesWritten();
}

QString ServedInstrument::stop() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished();
    }
    // Only output not yet read by port() or waitForLine() is searched.
    const QStringList lines = QString::fromLocal8Bit(process_.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("nameplate "))) {
            return line;
        }
    }
    return {};
}

} // namespace testsupport
