// Platform-private: a status code as people read it, for the lines the host
// and the build tools print.
#ifndef _STATUS_TEXT_H
#define _STATUS_TEXT_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// What the code means, or null for a code without a text of its own.
const char* status_meaning(status_t status);

// "error 0x8000000f (operation not allowed)": the code as it is, so it can
// be looked up, and what it means beside it.
std::string status_text(status_t status);

} // namespace BPrivate

#endif // _STATUS_TEXT_H
