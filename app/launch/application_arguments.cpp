/*
 * Copies the arguments into byte arrays it owns, splitting a Qt option written with "=" in two,
 * and then builds the pointer table over them. The table is filled once the list is final, since a
 * pointer taken earlier could dangle when the list changes.
 */
#include "app/launch/application_arguments.h"

#include "app/launch/qt_options.h"

namespace tovrin::desktop {

namespace {

// "-style=Fusion" or "--style=Fusion" as "-style", "Fusion"; else as given.
QList<QByteArray> inQtsForm(const QByteArray& argument) {
    const qsizetype assign = argument.indexOf('=');
    QByteArray name = argument.left(assign);
    while (name.startsWith('-')) {
        name.remove(0, 1);
    }
    // "--language=en" stays whole unless Qt's options include that name.
    if (!argument.startsWith('-') || assign < 0 || !isQtOptionWithValue(QString::fromLocal8Bit(name))) {
        return {argument};
    }
    return {'-' + name, argument.mid(assign + 1)};
}

} // namespace

ApplicationArguments::ApplicationArguments(int argc, char* argv[], const QString& platform) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // What follows "--" is positional, so a file named "-style=x" is not split.
        optionsEnded = optionsEnded || argument == "--";
        arguments_ += i == 0 || optionsEnded ? QList<QByteArray>{argument} : inQtsForm(argument);
    }
    if (!platform.isEmpty()) {
        arguments_ += {QByteArrayLiteral("-platform"), platform.toLocal8Bit()};
    }
    for (QByteArray& argument : arguments_) {
        pointers_.push_back(argument.data());
    }
    count_ = static_cast<int>(arguments_.size());
    pointers_.push_back(nullptr);
}

} // namespace tovrin::desktop
