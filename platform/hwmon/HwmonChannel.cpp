/*
 * Turns a sensor's identity into one line of text and back, and compares labels with patterns.
 * HwmonIdentity::Text() joins the parts through escaped(), which puts a backslash before
 * characters that would otherwise read as separators. Parse() undoes the escapes one character at
 * a time and remembers which characters were escaped, so that only bare separators part the text.
 * Nothing is kept between calls, but the escapes that escaped() writes and next_character() reads
 * have to change together.
 */
#include "HwmonChannel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace BPrivate {

namespace {

constexpr char kEscape = '\\';
constexpr char kHexEscape = 'x';
constexpr size_t kHexDigits = 2;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr char kAnyRest = '*';

// What an ID's parts must escape besides '\' and the control characters.
constexpr std::string_view kChipSpecials = ",=@/";
// A '/' stays bare here and in a device: Parse() ends the chip at the first bare '/' before the
// device, so a later one cannot be mistaken for it.
constexpr std::string_view kLabelSpecials = ",=@";
constexpr std::string_view kDeviceSpecials = ",=@";

bool is_control(char c)
{
	// Where char is signed, a UTF-8 byte such as 0xc2 is negative and would pass for a control
	// character without the cast.
	const auto byte = static_cast<unsigned char>(c);
	return byte < kFirstPrintable || byte == kDelete;
}

std::string escaped(std::string_view text, std::string_view specials)
{
	std::string result;
	for (char c : text) {
		if (is_control(c)) {
			char hex[8];
			std::snprintf(hex, sizeof(hex), "\\x%02x", static_cast<unsigned char>(c));
			result += hex;
			continue;
		}
		if (c == kEscape || specials.find(c) != std::string_view::npos)
			result += kEscape;
		result += c;
	}
	return result;
}

int hex_value(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// One character of an ID's text, its escape undone, at `at`; `escapedOut`
// says whether it was escaped. Nothing when an escape is cut short.
std::optional<char> next_character(std::string_view text, size_t& at, bool& escapedOut)
{
	escapedOut = text[at] == kEscape;
	if (!escapedOut)
		return text[at++];
	if (at + 1 >= text.size())
		return std::nullopt;
	// Both digits are needed: \x1b gives the byte 0x1b, while \xg falls through to the plain
	// escape and gives 'x', leaving the 'g' for the next call.
	if (text[at + 1] == kHexEscape && at + 1 + kHexDigits < text.size() &&
	    hex_value(text[at + 2]) >= 0 && hex_value(text[at + 3]) >= 0) {
		const char c = static_cast<char>(hex_value(text[at + 2]) * 16 + hex_value(text[at + 3]));
		at += 2 + kHexDigits;
		return c;
	}
	const char c = text[at + 1];
	at += 2;
	return c;
}

std::string lowered(std::string_view text)
{
	std::string result(text);
	std::transform(result.begin(), result.end(), result.begin(),
	               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return result;
}

} // namespace

std::string printable(std::string_view text)
{
	return escaped(text, "");
}

bool label_matches(std::string_view pattern, std::string_view label)
{
	// "core*" matches a label that starts with core, "*core*" one that holds it, and "*" any
	// label; "*core" has no trailing star and is compared literally, star included.
	std::string wanted = lowered(pattern);
	const std::string text = lowered(label);
	if (!wanted.ends_with(kAnyRest))
		return wanted == text;
	wanted.pop_back();
	if (wanted.starts_with(kAnyRest))
		return text.find(wanted.substr(1)) != std::string::npos;
	return text.starts_with(wanted);
}

std::string HwmonIdentity::Text() const
{
	std::string text = escaped(chip, kChipSpecials);
	if (!label.empty())
		text += kLabelSeparator + escaped(label, kLabelSpecials);
	if (!device.empty())
		text += kDeviceSeparator + escaped(device, kDeviceSpecials);
	return text;
}

// The chip ends at the first '/' that is not escaped, the device starts
// after the last '@' that is not escaped; a label may hold anything else,
// spaces included.
std::optional<HwmonIdentity> HwmonIdentity::Parse(std::string_view text)
{
	// Once the backslash is gone, only this flag tells an '@' that belongs to a name from one that
	// parts the text.
	struct Character
	{
		char c;
		bool escaped;
	};
	std::vector<Character> characters;
	for (size_t at = 0; at < text.size();) {
		bool wasEscaped = false;
		const std::optional<char> c = next_character(text, at, wasEscaped);
		if (!c)
			return std::nullopt;
		characters.push_back({*c, wasEscaped});
	}
	auto is_separator = [](const Character& c, char separator) {
		return !c.escaped && c.c == separator;
	};
	// In coretemp/Package id 0@platform/coretemp.0 this ends as 21 and slash as 8; the '/' in the
	// device lies past 21 and is not looked at. Without a separator, each stays at its end
	// position, which marks the part as left out.
	size_t at = characters.size();
	for (size_t i = characters.size(); i-- > 0;) {
		if (is_separator(characters[i], kDeviceSeparator)) {
			at = i;
			break;
		}
	}
	size_t slash = at;
	for (size_t i = 0; i < at; i++) {
		if (is_separator(characters[i], kLabelSeparator)) {
			slash = i;
			break;
		}
	}
	auto join = [&](size_t from, size_t to) {
		std::string part;
		for (size_t i = from; i < to; i++)
			part += characters[i].c;
		return part;
	};
	HwmonIdentity identity;
	identity.chip = join(0, slash);
	if (slash < at)
		identity.label = join(slash + 1, at);
	if (at < characters.size())
		identity.device = join(at + 1, characters.size());
	// A separator with nothing behind it is refused: "chip/" and "chip@" give nothing, while
	// "chip" alone is a valid pin.
	if (identity.chip.empty() || (slash < at && identity.label.empty()) ||
	    (at < characters.size() && identity.device.empty()))
		return std::nullopt;
	return identity;
}

std::string HwmonChannel::ShortName() const
{
	if (labelled && repeatedLabel.empty())
		return printable(identity.chip) + " \"" + printable(identity.label) + "\"";
	return printable(identity.chip) + " " + printable(identity.label);
}

bool HwmonChannel::TypeSaysCpu() const
{
	return type == kTypeAmdsi || type == kTypePeci;
}

} // namespace BPrivate
