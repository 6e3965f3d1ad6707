#pragma once

#include <QLockFile>

namespace soramina {

// QLockFile takes a stale lock over only while it holds a second lock file, the
// lock's name with ".rmlock" added, which it makes with its own default stale
// time of 30 s. A program killed while it held that one leaves it empty, and
// for those 30 s no one could take the lock over. Removes such a file once it
// is older than lock's own stale time: never one a live program holds (the
// kernel lock it keeps on the file spares it), nor one made again meanwhile.
// Returns whether that file is still there: someone is taking the lock over
// right now, or one was left too lately to tell.
bool remove_abandoned_takeover_lock(const QLockFile& lock);

}  // namespace soramina
