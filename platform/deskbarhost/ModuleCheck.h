// What a file must be before the host maps it as an item's code: the dynamic
// loader trusts the file's headers and faults on a mapping past its end, and
// opening a FIFO or a device would wait for ever.
#ifndef _MODULE_CHECK_H
#define _MODULE_CHECK_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// B_OK for a regular file (opened without waiting) that starts with an ELF
// header of this machine's class and byte order, whose program headers and
// every segment they describe lie inside the file, and that carries the
// build stamp of this very platform (a module built against another, of
// another ABI or sanitizer runtime, would crash or abort the host inside
// dlopen). B_ENTRY_NOT_FOUND when there is no such file, B_ERROR otherwise;
// error says why, naming both builds when the stamps differ.
[[nodiscard]] status_t check_loadable_module(const std::string& path, std::string* error);

} // namespace BPrivate

#endif // _MODULE_CHECK_H
