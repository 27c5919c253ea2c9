#pragma once

// Sentences translated one by one and shown as one text: Chinese runs them
// together, while a sentence ending in Latin punctuation needs a space before
// the next. The rule is the text's, not the language's, so a partly
// translated text still reads right.

#include <QString>
#include <QStringList>

namespace tovrin {

inline QString joinSentences(const QStringList& sentences) {
    QString joined;
    for (const QString& sentence : sentences) {
        if (sentence.isEmpty()) {
            continue;
        }
        if (!joined.isEmpty() && joined.back().unicode() < 0x80 && !joined.back().isSpace()) {
            joined += QLatin1Char(' ');
        }
        joined += sentence;
    }
    return joined;
}

} // namespace tovrin
