// Which hwmon channel stands behind each temperature and fan slot (temp0 ..
// temp3, fan0 .. fan3) of a board: the slots a simulated chip's registers
// and the sensor file's labels are filled from.
//
// Slot roles: temp0 the CPU, temp1 the mainboard, temp2 the chipset or an
// auxiliary sensor, temp3 a drive or the graphics card; fan0 the CPU fan,
// fan1 a chassis fan, fan2 the power supply's or an auxiliary fan, fan3 any
// other. The default choice goes by chip name and label (type and index for
// the drivers that give no labels), never by a channel's position in the
// tree, down one ranked list per slot: the chips it knows by name, a
// dedicated CPU sensor before a board chip's input whose type says it is
// the CPU and that before a guess by index; then any driver's channel by
// its label alone; then the unlabelled chips of a single channel. It passes
// over channels whose first reading was dropped, and the fan slots after
// the CPU's take a fan that turns before an empty header. A pinned slot takes the channel its
// identity names: the one matching device, chip and label, else the one matching chip and label,
// else the only channel of that kind on a chip of that name. When none matches, the slot is
// missing: it is never given another channel.
#ifndef _SLOT_CHOICE_H
#define _SLOT_CHOICE_H

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "HwmonChannel.h"
#include "SensorReading.h"

namespace BPrivate {

struct PinnedSlot
{
	SensorKind kind;
	int32 slot;
	HwmonIdentity identity;
};

class SlotChoice
{
public:
	static constexpr int32 kSlots = 4;

	// `readings` are the channels' first readings, in the same order.
	SlotChoice(const std::vector<HwmonChannel>& channels,
	           const std::vector<SensorReading>& readings, const std::vector<PinnedSlot>& pins);

	// The channel behind a slot, as an index into the channels; nothing when
	// the slot is empty or missing.
	std::optional<size_t> Channel(SensorKind kind, int32 slot) const;
	// The pin of a slot whose channel was not found.
	std::optional<HwmonIdentity> MissingPin(SensorKind kind, int32 slot) const;
	// "temp0", or "" when the channel is behind no slot.
	std::string SlotOf(size_t channel) const;

	// "temp0 = coretemp \"Package id 0\", fan0 = nct6798 fan2, temp2 missing
	// (nct6798/AUXTIN0)", or "" when every slot is empty.
	std::string Describe(const std::vector<HwmonChannel>& channels) const;

private:
	struct Slot
	{
		std::optional<size_t> channel;
		// The pin that named no channel.
		std::optional<HwmonIdentity> missing;
	};

	Slot& _Slot(SensorKind kind, int32 slot);
	const Slot& _Slot(SensorKind kind, int32 slot) const;

	std::array<Slot, kSlots> mTemperatures;
	std::array<Slot, kSlots> mFans;
};

} // namespace BPrivate

#endif // _SLOT_CHOICE_H
