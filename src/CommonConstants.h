// Names and codes that the application, the tray view and the popup share.
#ifndef COMMON_CONSTANTS_H
#define COMMON_CONSTANTS_H

#include <SupportDefs.h>

// The application's signature: the roster finds the executable by it, and
// the view's archive names its code by it.
constexpr const char* kAppSignature = "application/x-vnd.Oskvel-Calidra";

// The view's name in the Deskbar; the item is removed again by this name.
constexpr const char* kDeskbarItemName = "Calidra";

// The update tick: no fields, posted every 1.5 s.
constexpr uint32 kMsgPulse = 'puls';
constexpr bigtime_t kPulseInterval = 1500000;

#endif // COMMON_CONSTANTS_H
