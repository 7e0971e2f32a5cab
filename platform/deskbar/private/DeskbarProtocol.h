// What goes over the Deskbar host's socket: one request, one reply, each a
// flattened BMessage after its length (4 bytes, little-endian). Every reply
// has the what-code B_REPLY and an "error" field (int32, B_OK on success).
#ifndef _DESKBAR_PROTOCOL_H
#define _DESKBAR_PROTOCOL_H

#include <SupportDefs.h>

#include <chrono>

#include <sys/types.h>

class BMessage;

namespace BPrivate::deskbar_protocol {

enum : uint32 {
	// "addon" (entry_ref), "path" (string) → "id" (int32)
	kAddItem = 'adon',
	// "name" (string)
	kRemoveItem = 'remv',
	// "name" (string) → "exists" (bool)
	kHasItem = 'exst',
	// → "location" (int32), "expanded" (bool)
	kGetLocation = 'gloc',
	// "location" (int32), "expand" (bool)
	kSetLocation = 'sloc',
	// → "frame" (rect)
	kGetFrame = 'gfrm',
};

inline constexpr char kErrorField[] = "error";
inline constexpr char kAddOnField[] = "addon";
// The executable's path as the caller sees it: a ref made in another
// process cannot always be turned back into a path here, so the host takes
// the path when it names the very file the ref does.
inline constexpr char kPathField[] = "path";
inline constexpr char kIdField[] = "id";
inline constexpr char kNameField[] = "name";
inline constexpr char kExistsField[] = "exists";
inline constexpr char kLocationField[] = "location";
inline constexpr char kExpandedField[] = "expanded";
inline constexpr char kExpandField[] = "expand";
inline constexpr char kFrameField[] = "frame";

// A host started by an application finds in this environment variable the
// descriptor it is to close once it serves its socket, so the application
// connects at that moment rather than guess when.
inline constexpr char kReadyDescriptorVariable[] = "DESKBAR_READY_FD";

// Longer messages are refused before anything is read of them.
constexpr uint32 kMaxMessageSize = 1 << 20;

// B_OK, B_IO_ERROR when the connection fails or closes early, B_BAD_DATA for
// a length of 0 or above the limit, the codec's error for a body that is
// not a message.
[[nodiscard]] status_t write_message(int socket, const BMessage& message);
[[nodiscard]] status_t read_message(int socket, BMessage* message);

// Real time: the other end is another process.
using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// As read_message, but the whole message must have come by the deadline:
// B_TIMED_OUT otherwise, however the bytes trickle in. B_CANCELED as soon as
// wake (a descriptor, or -1 for none) becomes readable.
[[nodiscard]] status_t read_message(int socket, BMessage* message, Deadline deadline, int wake);

// B_OK when the process at the other end of the connected Unix socket runs
// as uid; B_NOT_ALLOWED when it runs as anyone else, B_ERROR when the kernel
// cannot tell.
[[nodiscard]] status_t check_peer_uid(int socket, uid_t uid);

BMessage make_reply(status_t error);

} // namespace BPrivate::deskbar_protocol

#endif // _DESKBAR_PROTOCOL_H
