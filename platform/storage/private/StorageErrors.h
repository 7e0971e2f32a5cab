// Platform-private: the storage kit's status for a failed system call.
#ifndef _STORAGE_ERRORS_H
#define _STORAGE_ERRORS_H

#include <SupportDefs.h>

namespace BPrivate {

// The status_t that stands for errno value error; B_ERROR for one without its own.
status_t status_for_errno(int error);

} // namespace BPrivate

#endif // _STORAGE_ERRORS_H
