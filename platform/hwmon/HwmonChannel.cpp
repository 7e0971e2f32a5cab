#include "HwmonChannel.h"

namespace BPrivate {

std::string HwmonIdentity::Text() const
{
	std::string text = chip;
	if (!label.empty())
		text += kLabelSeparator + label;
	if (!device.empty())
		text += kDeviceSeparator + device;
	return text;
}

// Chip names hold no '/', device paths no '@'; a label may hold anything
// else, spaces included.
std::optional<HwmonIdentity> HwmonIdentity::Parse(std::string_view text)
{
	HwmonIdentity identity;
	const size_t at = text.rfind(kDeviceSeparator);
	if (at != std::string_view::npos) {
		identity.device = text.substr(at + 1);
		text = text.substr(0, at);
	}
	const size_t slash = text.find(kLabelSeparator);
	identity.chip = text.substr(0, slash);
	if (slash != std::string_view::npos)
		identity.label = text.substr(slash + 1);
	if (identity.chip.empty() || (slash != std::string_view::npos && identity.label.empty()) ||
	    (at != std::string_view::npos && identity.device.empty()))
		return std::nullopt;
	return identity;
}

std::string HwmonChannel::ShortName() const
{
	if (labelled)
		return identity.chip + " \"" + identity.label + "\"";
	return identity.chip + " " + identity.label;
}

} // namespace BPrivate
