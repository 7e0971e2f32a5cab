// Feeds arbitrary text to the parser of the hwmon board option and its
// channel identities; every pin it accepts must read back from its own
// text as the same identity.
#include <Board.h>
#include <HwmonChannel.h>

#include <cstdlib>
#include <string>
#include <vector>

using BPrivate::HwmonChannel;
using BPrivate::HwmonIdentity;
using BPrivate::parse_hwmon_pins;
using BPrivate::PinnedSlot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	std::vector<PinnedSlot> pins;
	std::string error;
	if (!parse_hwmon_pins("hwmon" + text, pins, error))
		return 0;
	for (const PinnedSlot& pin : pins) {
		if (pin.slot < 0 || pin.slot > 3)
			std::abort();
		const std::optional<HwmonIdentity> again = HwmonIdentity::Parse(pin.identity.Text());
		if (!again || !(*again == pin.identity))
			std::abort();
	}
	return 0;
}
