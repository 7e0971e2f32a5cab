// Assertions on recorded port traffic, written as the accesses themselves:
//
//	using namespace port_traffic;
//	EXPECT_TRUE(traffic_is(recorder->Accesses(), {R(0x295), W(0x295, 0x4E), W(0x296, 0x82)}));
//
// R(port) accepts whatever the read returned, R(port, value) only that value.
// On a mismatch the message lists both sequences and marks the first access
// that differs.
#ifndef PORT_TRAFFIC_H
#define PORT_TRAFFIC_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <PortRecorder.h>
#include <gtest/gtest.h>

namespace port_traffic {

// An empty value accepts whatever was transferred; R(port) is the one helper that leaves it empty.
struct ExpectedAccess
{
	BPrivate::PortAccess::Kind kind;
	uint16 port;
	std::optional<uint8> value;
};

inline ExpectedAccess R(uint16 port)
{
	return {BPrivate::PortAccess::kRead, port, std::nullopt};
}

inline ExpectedAccess R(uint16 port, uint8 value)
{
	return {BPrivate::PortAccess::kRead, port, value};
}

inline ExpectedAccess W(uint16 port, uint8 value)
{
	return {BPrivate::PortAccess::kWrite, port, value};
}

// Kind and port must agree exactly; the value is compared only when one was expected, so R(0x295)
// matches a read of 0x295 that returned 0x4E.
inline bool matches(const ExpectedAccess& expected, const BPrivate::PortAccess& actual)
{
	return expected.kind == actual.kind && expected.port == actual.port &&
	       (!expected.value || *expected.value == actual.value);
}

inline std::string describe(BPrivate::PortAccess::Kind kind, uint16 port,
                            std::optional<uint8> value)
{
	// The longest text, such as "R(0xffff)=0xff", takes 14 characters and the terminator, so 32
	// bytes never truncate it.
	char text[32];
	if (kind == BPrivate::PortAccess::kWrite)
		std::snprintf(text, sizeof(text), "W(0x%x,0x%02x)", port, value.value_or(0));
	else if (value)
		std::snprintf(text, sizeof(text), "R(0x%x)=0x%02x", port, *value);
	else
		std::snprintf(text, sizeof(text), "R(0x%x)", port);
	return text;
}

inline std::string describe(const ExpectedAccess& access)
{
	return describe(access.kind, access.port, access.value);
}

inline std::string describe(const BPrivate::PortAccess& access)
{
	return describe(access.kind, access.port, access.value);
}

// Puts >> before the entry at index marked. An index equal to the size marks nothing, which
// happens when this list ended before the other.
template <typename Access>
std::string describe_all(const std::vector<Access>& accesses, size_t marked)
{
	std::string text;
	for (size_t i = 0; i < accesses.size(); i++) {
		text += i == marked ? " >>" : " ";
		text += describe(accesses[i]);
	}
	return text.empty() ? " (none)" : text;
}

inline testing::AssertionResult traffic_is(const std::vector<BPrivate::PortAccess>& actual,
                                           const std::vector<ExpectedAccess>& expected)
{
	size_t first = 0;
	// Both bounds are tested before matches() indexes the lists, so the shorter one ends the scan.
	while (first < actual.size() && first < expected.size() &&
	       matches(expected[first], actual[first]))
		first++;
	// Both lists must be used up, so a missing or extra access at the end fails too. With
	// R(0x295), W(0x295, 0x4E) expected and only the read recorded, first stops at 1: the expected
	// write is marked and the actual list has no mark.
	if (first == actual.size() && first == expected.size())
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << "port traffic differs at access " << first << " (marked >>)\n"
	       << "  expected:" << describe_all(expected, first) << "\n"
	       << "  actual:  " << describe_all(actual, first);
}

} // namespace port_traffic

#endif // PORT_TRAFFIC_H
