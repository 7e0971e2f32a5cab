/*
 * Turns a colour written as text into an opaque rgb_color. The outer blanks are cut off first,
 * then the opening characters choose the hexadecimal or the decimal reader, and both read their
 * components through whole_number. The caller's colour is written only once all three components
 * are good.
 */
#include "ColorText.h"

#include <charconv>

namespace BPrivate {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kRgbOpening = "rgb(";
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
constexpr int kLargestComponent = 255;
// "#rgb" doubles each digit: 0xf becomes 0xff.
constexpr int kShortHexScale = 17;

// Blanks in the middle stay. Text of blanks alone gives an empty view, which the number reader
// then refuses.
std::string_view trimmed(std::string_view text)
{
	const size_t first = text.find_first_not_of(kBlanks);
	if (first == std::string_view::npos)
		return std::string_view();
	return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// The whole text as one number in base, or -1.
int whole_number(std::string_view text, int base)
{
	int value = -1;
	const char* end = text.data() + text.size();
	const auto [stop, error] = std::from_chars(text.data(), end, value, base);
	// The number has to end where the text ends, so "12px" fails, as does one too large for an
	// int. The sign test catches "-0", which would otherwise pass as 0.
	if (text.empty() || error != std::errc() || stop != end || text[0] == '-' || text[0] == '+')
		return -1;
	return value;
}

bool parse_hex(std::string_view digits, rgb_color* color)
{
	// Six digits make pairs and three make singles; other lengths fail. "f80" gives 15, 8 and 0,
	// scaled by 17 to 255, 136 and 0.
	const size_t width = digits.size() == 6 ? 2 : digits.size() == 3 ? 1 : 0;
	if (width == 0)
		return false;
	uint8 components[3];
	for (size_t index = 0; index < 3; index++) {
		const int value = whole_number(digits.substr(index * width, width), kHexBase);
		if (value < 0)
			return false;
		components[index] = static_cast<uint8>(width == 1 ? value * kShortHexScale : value);
	}
	*color = {components[0], components[1], components[2], 255};
	return true;
}

bool parse_rgb(std::string_view arguments, rgb_color* color)
{
	uint8 components[3];
	for (size_t index = 0; index < 3; index++) {
		const size_t comma = arguments.find(',');
		// A comma must follow the first two components and not the third: "1,2" fails at index 1
		// and "1,2,3,4" at index 2.
		if ((comma == std::string_view::npos) != (index == 2))
			return false;
		const int value = whole_number(trimmed(arguments.substr(0, comma)), kDecimalBase);
		if (value < 0 || value > kLargestComponent)
			return false;
		components[index] = static_cast<uint8>(value);
		arguments =
		    comma == std::string_view::npos ? std::string_view() : arguments.substr(comma + 1);
	}
	*color = {components[0], components[1], components[2], 255};
	return true;
}

} // namespace

bool parse_color_text(std::string_view text, rgb_color* color)
{
	text = trimmed(text);
	if (!text.empty() && text.front() == '#')
		return parse_hex(text.substr(1), color);
	if (text.size() > kRgbOpening.size() && text.substr(0, kRgbOpening.size()) == kRgbOpening &&
	    text.back() == ')')
		return parse_rgb(text.substr(kRgbOpening.size(), text.size() - kRgbOpening.size() - 1),
		                 color);
	return false;
}

} // namespace BPrivate
