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

// `root` is where the channels are; `option` the board that pins them.
std::string sensor_list_text(const HwmonBoard& board, const std::string& root,
                             const std::string& option = "hwmon");

// The list for the options' hwmon tree and pins, or another machine's, on
// stdout; for a Prometheus server without an instance, its instances that
// have hwmon series. B_BAD_VALUE with `error` when the board option is
// malformed or the server cannot list them.
[[nodiscard]] status_t print_sensor_list(const DeskbarOptions& options, std::string* error);

} // namespace BPrivate

#endif // _SENSOR_LIST_H
