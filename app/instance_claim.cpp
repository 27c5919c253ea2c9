#include "app/instance_claim.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

// The runtime folder is the user's alone (the framework insists on 0700), so
// nobody else can make or hold these files.
QByteArray lockPath(const char* name) {
    return QFile::encodeName(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                 .filePath(QString::fromLatin1(name)));
}

// The descriptor holding the lock, or -1. Waits for it unless told not to.
int lockFile(const char* name, bool wait) {
    const QByteArray path = lockPath(name);
    const int descriptor =
        ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return -1;
    }
    int result = 0;
    do {
        result = ::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void unlock(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor); // closing the only descriptor releases the lock
        descriptor = -1;
    }
}

} // namespace

InstanceClaim::~InstanceClaim() {
    unlock(turn_);
    unlock(instance_);
}

bool InstanceClaim::waitForTurn() {
    if (turn_ < 0) {
        turn_ = lockFile("TovrinMeasurement.turn.lock", true);
    }
    return turn_ >= 0;
}

bool InstanceClaim::takeInstance() {
    if (instance_ < 0) {
        instance_ = lockFile("TovrinMeasurement.instance.lock", false);
    }
    return instance_ >= 0;
}

void InstanceClaim::endTurn() {
    unlock(turn_);
}

} // namespace tovrin::desktop
