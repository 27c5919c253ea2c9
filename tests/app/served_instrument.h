// The scripted instrument served on a pseudo-terminal, for the program's
// hardware modes (the fake_instrument_pty tool).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// The instrument for as long as the test needs it; closing its standard
// input ends it.
class ServedInstrument {
public:
    explicit ServedInstrument(const QStringList& options);
    ~ServedInstrument();
    ServedInstrument(const ServedInstrument&) = delete;
    ServedInstrument& operator=(const ServedInstrument&) = delete;

    // The terminal the program opens as the instrument's port; empty when
    // the instrument did not start.
    QString port();
    // Until the instrument prints the line (false when it does not).
    bool waitForLine(const QString& line);
    // Lets a held answer go (--hold-sensor-write).
    void release();
    // Ends the instrument; the sensor nameplate it stored at the end, as
    // its last line says it.
    QString stop();

private:
    QProcess process_;
};

} // namespace testsupport
