/*
 * Gives the calling thread a name, cut to its first 15 bytes.
 */
#include "core/thread_name.h"

#include <cstring>
#include <pthread.h>

namespace tovrin {

void nameCurrentThread(const char* name) {
    constexpr std::size_t kKeptCharacters = 15;
    char kept[kKeptCharacters + 1] = {};
    // A longer name gets no terminator from strncpy; the zeroed last byte supplies it.
    std::strncpy(kept, name, kKeptCharacters);
#if defined(__APPLE__)
    pthread_setname_np(kept);
#else
    pthread_setname_np(pthread_self(), kept);
#endif
}

} // namespace tovrin
