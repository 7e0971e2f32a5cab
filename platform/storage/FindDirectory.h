// Well-known directories of the user, found by name rather than by path.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <StorageDefs.h>

class BPath;

enum directory_which {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY = 3001,
	B_USER_ADDONS_DIRECTORY = 3002,
	B_USER_BOOT_DIRECTORY = 3003,
	B_USER_FONTS_DIRECTORY = 3004,
	B_USER_LIB_DIRECTORY = 3005,
	B_USER_SETTINGS_DIRECTORY = 3006,
	B_USER_DESKBAR_DIRECTORY = 3007
};

// Where each directory lies on this system (HOME falls back to the password
// database; an unset, empty or relative XDG variable takes its default):
//   B_USER_DIRECTORY           $HOME
//   B_USER_CONFIG_DIRECTORY    $XDG_CONFIG_HOME, else $HOME/.config
//   B_USER_SETTINGS_DIRECTORY  $XDG_CONFIG_HOME, else $HOME/.config
//   B_USER_ADDONS_DIRECTORY    $XDG_DATA_HOME/add-ons, else $HOME/.local/share/add-ons
//   B_USER_BOOT_DIRECTORY      $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart
//   B_USER_FONTS_DIRECTORY     $XDG_DATA_HOME/fonts, else $HOME/.local/share/fonts
//   B_USER_LIB_DIRECTORY       $HOME/.local/lib
//   B_USER_DESKBAR_DIRECTORY   $XDG_DATA_HOME/applications, else $HOME/.local/share/applications
// The directory is created (with its missing parents, mode 0700) only when
// createIt is true; otherwise the path is given whether it exists or not.
// On failure the path is left uninitialised. B_BAD_VALUE for an unknown which.
status_t find_directory(directory_which which, BPath* path, bool createIt = false);

// The same into a caller's buffer; there is one user volume, so volume is
// not looked at. B_NAME_TOO_LONG when the path and its NUL do not fit.
status_t find_directory(directory_which which, dev_t volume, bool createIt, char* returnedPath,
                        int32 pathLength);

#endif // _FIND_DIRECTORY_H
