#pragma once

// The texts a test saw: the first argument of every emission a spy recorded.

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

namespace testsupport {

inline QStringList messagesOf(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& arguments : spy) {
        texts.append(arguments.at(0).toString());
    }
    return texts;
}

} // namespace testsupport
