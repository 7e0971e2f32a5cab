// Where the host's socket lives: a directory only the user can enter, in
// $XDG_RUNTIME_DIR ("deskbar") or, without it, in /tmp ("deskbar-UID").
#ifndef _SOCKET_DIRECTORY_H
#define _SOCKET_DIRECTORY_H

#include <SupportDefs.h>

#include <string>

#include <sys/types.h>

namespace BPrivate {

inline constexpr char kSocketName[] = "socket";

// Makes the directory with mode 0700 if it is missing. An existing one must
// be a real directory (not a link), owned by the user, that no one else can
// enter or change: B_NOT_ALLOWED otherwise. B_NAME_TOO_LONG when the socket
// path does not fit a socket address.
[[nodiscard]] status_t find_socket_path(std::string* path, bool createDirectory);

// The directory's check on its own, for any path and uid.
[[nodiscard]] status_t check_private_directory(const std::string& path, uid_t owner);

} // namespace BPrivate

#endif // _SOCKET_DIRECTORY_H
