#include "app/launch/argument_bytes.h"

#include <QByteArray>
#include <QFile>

namespace tovrin::desktop {

namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes, 0 when
// none starts there.
qsizetype utf8SequenceAt(QByteArrayView bytes) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    const qsizetype length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                            : 0;
    if (length == 0 || bytes.size() < length) {
        return 0;
    }
    // Decoding the sequence alone tells overlong forms and surrogates apart.
    const QString decoded = QString::fromUtf8(bytes.first(length));
    return QFile::encodeName(decoded) == bytes.first(length) ? length : 0;
}

// The argument as text, each byte that is no part of a UTF-8 character as \xNN.
QString shownWithItsBytes(QByteArrayView bytes) {
    QString shown;
    while (!bytes.isEmpty()) {
        const qsizetype length = utf8SequenceAt(bytes);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(bytes.front());
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
            bytes = bytes.sliced(1);
        } else {
            shown += QString::fromUtf8(bytes.first(length));
            bytes = bytes.sliced(length);
        }
    }
    return shown;
}

} // namespace

std::optional<QString> argumentNotKept(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QFile::encodeName(QFile::decodeName(bytes)) != bytes) {
            return shownWithItsBytes(bytes);
        }
    }
    return std::nullopt;
}

} // namespace tovrin::desktop
