// Recorded port traffic as short readable entries: "R295" for a read of the
// index port, "W296:82" for a write of 0x82 to the data port. Read values
// are left out: what a chip answers is checked through the driver instead.
#ifndef _PORT_TRACE_H
#define _PORT_TRACE_H

#include <sstream>
#include <string>
#include <vector>

#include <PortRecorder.h>

inline std::vector<std::string> port_trace(const std::vector<PortAccess>& accesses)
{
	std::vector<std::string> trace;
	for (const PortAccess& access : accesses) {
		std::ostringstream entry;
		entry << std::hex;
		if (access.kind == PortAccess::kRead)
			entry << "R" << access.port;
		else
			entry << "W" << access.port << ":" << int(access.value);
		trace.push_back(entry.str());
	}
	return trace;
}

// The same traffic by register: "r27" reads register 0x27, "w47=a0" writes
// 0xa0 to it, "b81" selects a bank with 0x81. Busy polls of the index port
// are left out.
inline std::string register_trace(const std::vector<PortAccess>& accesses)
{
	constexpr uint16 kIndexPort = 0x295;
	constexpr uint8 kBankSelect = 0x4E;
	std::ostringstream trace;
	trace << std::hex;
	int32 selected = -1;
	for (const PortAccess& access : accesses) {
		if (access.port == kIndexPort) {
			if (access.kind == PortAccess::kWrite)
				selected = access.value;
			continue;
		}
		if (selected < 0) {
			trace << (trace.tellp() > 0 ? " " : "") << "?";
			continue;
		}
		trace << (trace.tellp() > 0 ? " " : "");
		if (access.kind == PortAccess::kRead)
			trace << "r" << selected;
		else if (selected == kBankSelect)
			trace << "b" << int(access.value);
		else
			trace << "w" << selected << "=" << int(access.value);
		selected = -1;
	}
	return trace.str();
}

#endif // _PORT_TRACE_H
