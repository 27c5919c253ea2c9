/*
 * Holds two flock locks on files in the runtime folder, one for the turn and one for the instance.
 * A descriptor is stored in its member only once its lock is taken, so a member of -1 means not
 * held. waitForTurn retries within limits, while takeInstance tries once per call.
 */
#include "app/single_instance/instance_claim.h"

#include "app/single_instance/runtime_folder.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

QByteArray lockPath(const char* name) {
    return QFile::encodeName(runtimeFilePath(QString::fromLatin1(name)));
}

void unlock(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor); // closing the only descriptor releases the lock
        descriptor = -1;
    }
}

int openLockFile(const char* name) {
    const QByteArray path = lockPath(name);
    // O_CLOEXEC matters for the lock too: a program started from here would otherwise inherit the
    // descriptor and keep the lock after this process ends.
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
}

// Whether the lock was taken, without waiting for it.
bool tryLock(int descriptor) {
    int result = 0;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

InstanceClaim::~InstanceClaim() {
    unlock(turn_);
    unlock(instance_);
}

InstanceClaim::Turn InstanceClaim::waitForTurn(SteadyClock& clock, const LaunchWaitLimits& limits,
                                               const std::function<void()>& notice) {
    // flock belongs to the open file, so opening it again would conflict with the lock already
    // held here.
    if (turn_ >= 0) {
        return Turn::Taken;
    }
    int descriptor = openLockFile("TovrinMeasurement.turn.lock");
    if (descriptor < 0) {
        return Turn::NoLock;
    }
    if (!waitWithNotice(clock, limits, [descriptor] { return tryLock(descriptor); }, notice)) {
        unlock(descriptor);
        return Turn::GaveUp;
    }
    turn_ = descriptor;
    return Turn::Taken;
}

bool InstanceClaim::waitForTurn() {
    return waitForTurn(*systemSteadyClock(), kTurnWait, [] {}) == Turn::Taken;
}

bool InstanceClaim::takeInstance() {
    if (instance_ < 0) {
        int descriptor = openLockFile("TovrinMeasurement.instance.lock");
        instanceError_ = descriptor < 0 ? errno : 0;
        if (descriptor >= 0 && !tryLock(descriptor)) {
            instanceError_ = EWOULDBLOCK;
            unlock(descriptor);
        }
        // After a refused lock, unlock has set descriptor to -1, so a later call tries again.
        instance_ = descriptor;
    }
    return instance_ >= 0;
}

void InstanceClaim::endTurn() {
    unlock(turn_);
}

} // namespace tovrin::desktop
