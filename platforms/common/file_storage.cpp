/*
 * Passes on the storage lock's pre-save answer.
 */
#include "common/file_storage.h"

#include "common/storage_lock.h"

namespace tg {

// With either pointer null, the lock goes unasked.
std::string FileStorage::storageTakenOver() {
    return lock_ != nullptr && lockHost_ != nullptr ? lock_->beforeSave(*lockHost_) : "";
}

}  // namespace tg
