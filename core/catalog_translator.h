#pragma once

// The framework translator that answers from the translation catalogue, for
// the application's texts and the framework's own dialog texts alike.

#include <QJsonObject>
#include <QTranslator>

#include <optional>

namespace tovrin::desktop {

class CatalogTranslator : public QTranslator {
    Q_OBJECT

public:
    // Answers from the compiled-in catalogue.
    explicit CatalogTranslator(QObject* parent = nullptr);
    // Answers from the given catalogue instead; lets the lookup rules be
    // exercised on a catalogue made for the purpose.
    CatalogTranslator(QJsonObject catalog, QObject* parent);
    ~CatalogTranslator() override;

    // The context, disambiguation and count are ignored: every text has one
    // translation per language. A null answer makes the framework show the
    // source text itself.
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    const QJsonObject& catalog() const;

    std::optional<QJsonObject> ownCatalog_;
};

} // namespace tovrin::desktop
