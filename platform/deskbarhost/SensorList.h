// What `deskbar --list-sensors` prints: every channel of the hwmon tree with
// its reading (or why it is dropped), the slot the choice gives it, and its
// identity, which is what the board's temp0= and fan0= take. Pinned slots
// whose channel is missing follow at the end.
#ifndef _SENSOR_LIST_H
#define _SENSOR_LIST_H

#include <DeskbarOptions.h>
#include <HwmonBoard.h>

#include <string>

namespace BPrivate {

std::string sensor_list_text(const HwmonBoard& board, const std::string& root);

// The list for the options' hwmon tree and pins, on stdout; B_BAD_VALUE with
// `error` when the board option is malformed.
[[nodiscard]] status_t print_sensor_list(const DeskbarOptions& options, std::string* error);

} // namespace BPrivate

#endif // _SENSOR_LIST_H
