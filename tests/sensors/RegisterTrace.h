// Recorded port traffic by register, compact enough for one table row per
// driver: "r27" reads register 0x27, "w47=a0" writes 0xa0 to it, "b81"
// selects a bank with 0x81. Busy polls of the index port are left out.
#ifndef _REGISTER_TRACE_H
#define _REGISTER_TRACE_H

#include <sstream>
#include <string>
#include <vector>

#include <PortRecorder.h>

inline std::string register_trace(const std::vector<BPrivate::PortAccess>& accesses)
{
	constexpr uint16 kIndexPort = 0x295;
	constexpr uint8 kBankSelect = 0x4E;
	std::ostringstream trace;
	trace << std::hex;
	int32 selected = -1;
	for (const BPrivate::PortAccess& access : accesses) {
		if (access.port == kIndexPort) {
			if (access.kind == BPrivate::PortAccess::kWrite)
				selected = access.value;
			continue;
		}
		if (selected < 0) {
			trace << (trace.tellp() > 0 ? " " : "") << "?";
			continue;
		}
		trace << (trace.tellp() > 0 ? " " : "");
		if (access.kind == BPrivate::PortAccess::kRead)
			trace << "r" << selected;
		else if (selected == kBankSelect)
			trace << "b" << int(access.value);
		else
			trace << "w" << selected << "=" << int(access.value);
		selected = -1;
	}
	return trace.str();
}

#endif // _REGISTER_TRACE_H
