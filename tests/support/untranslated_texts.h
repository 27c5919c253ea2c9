#pragma once

// Whether a text shown in English or traditional Chinese still reads in
// simplified Chinese, judged from the translation catalogue alone: a text
// equal to a catalogue source text whose translation differs was never
// translated; a text with a character that only simplified Chinese writes
// that way (a catalogue text has it where its traditional translation has
// another, and no traditional translation has it) was put together from
// untranslated parts.

#include "core/catalog.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace tovrin::test {

class UntranslatedTexts {
public:
    explicit UntranslatedTexts(const QString& language) {
        const QJsonObject& catalog = desktop::loadCatalog();
        QSet<QChar> traditional;
        QSet<QChar> simplified;
        for (auto it = catalog.begin(); it != catalog.end(); ++it) {
            const QString& key = it.key();
            const QJsonObject entry = it.value().toObject();
            const QString translation = entry.value(language).toString();
            if (!translation.isEmpty() && translation != key) {
                untranslated_.insert(key);
            }
            const QString zhTw = entry.value(QStringLiteral("zh_TW")).toString();
            for (const QChar c : zhTw) {
                traditional.insert(c);
            }
            if (zhTw.size() == key.size()) {
                for (qsizetype i = 0; i < key.size(); ++i) {
                    if (key[i] != zhTw[i]) {
                        simplified.insert(key[i]);
                    }
                }
            }
        }
        for (const QChar c : simplified) {
            if (!traditional.contains(c)) {
                simplifiedOnly_.insert(c);
            }
        }
    }

    // Why text does not read in the language; empty when it does.
    QString finding(const QString& text) const {
        if (untranslated_.contains(text)) {
            return QStringLiteral("catalogue text left untranslated");
        }
        for (const QChar c : text) {
            if (simplifiedOnly_.contains(c)) {
                return QStringLiteral("simplified character %1").arg(c);
            }
        }
        return {};
    }

    qsizetype simplifiedOnlyCharacters() const { return simplifiedOnly_.size(); }

private:
    QSet<QString> untranslated_;
    QSet<QChar> simplifiedOnly_;
};

} // namespace tovrin::test
