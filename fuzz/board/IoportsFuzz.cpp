// Feeds arbitrary text to the reader of /proc/ioports that tells whether a
// kernel driver claims the chip's ports: it never fails, and a claimant it
// names is one the listing spells out.
#include <DevPortDevice.h>

#include <cstdlib>
#include <string>

using BPrivate::ioports_claimant;

namespace {

constexpr uint32 kChipFirst = 0x290;
constexpr uint32 kChipLast = 0x297;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string listing(reinterpret_cast<const char*>(data), size);
	const std::string claimant = ioports_claimant(listing, kChipFirst, kChipLast);
	if (!claimant.empty() && listing.find(claimant) == std::string::npos)
		std::abort();
	if (claimant.find('\n') != std::string::npos)
		std::abort();
	return 0;
}
