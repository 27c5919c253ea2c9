#pragma once

// The process's arguments as the application object is given them. Qt reads
// its options only as "-name value", while the program's parser also takes
// "--name=value": such a Qt option is handed over in Qt's form. A platform
// chosen for the launch comes last, where Qt's -platform wins over any
// given before it. The arguments outlive the application object, which
// keeps them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace tovrin::desktop {

class ApplicationArguments {
public:
    ApplicationArguments(int argc, char* argv[], const QString& platform);
    ApplicationArguments(const ApplicationArguments&) = delete;
    ApplicationArguments& operator=(const ApplicationArguments&) = delete;

    int& count() { return count_; }
    char** values() { return pointers_.data(); }

private:
    QList<QByteArray> arguments_;
    int count_ = 0;
    std::vector<char*> pointers_;
};

} // namespace tovrin::desktop
