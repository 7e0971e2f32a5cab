// Whether a panel's system tray is there: some client owns the tray
// selection of the display's first screen. Apart from the tests, whose
// framework's names Xlib's macros would clash with.
#ifndef CALIDRA_TESTS_TRAY_SELECTION_H
#define CALIDRA_TESTS_TRAY_SELECTION_H

#include <string>

bool tray_selection_owned(const std::string& display);

#endif // CALIDRA_TESTS_TRAY_SELECTION_H
