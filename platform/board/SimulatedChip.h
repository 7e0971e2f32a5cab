// A hardware-monitoring chip that answers at the ISA ports as the real part
// does, register by register: the index port 0x295 with its 7-bit index and
// busy bit, the data port 0x296, the Winbond bank register with its high-byte
// bit, the identification registers, the divisor fields with write-back and
// measurement registers that follow the simulated temperatures and fans.
//
// The address port reads back the index with the busy bit clear, so drivers
// never wait, unless a fault holds it busy. The W83781D, W83782D and LM78
// also show busy from an index write to the next data access, as their ISA
// probes expect; a driver never reads the address port in between.
//
// Unpinned readings drift slowly and plausibly (CPU 40-55 °C, board 30-40 °C,
// fans 2000-5000 RPM); they are a function of the seed and system_time()
// only, so the same seed on the same clock gives the same bytes.
//
// Live readings (SetLiveReadings) take the drift's place: the registers then
// follow a real board's sensors, and a slot without a reading reads as an
// unconnected input does (+127 °C, a fan count of 255).
//
// Temperatures and fans are numbered as the program's drivers number them:
// temperature 0 is 0x27 (0x29 on the IT8705F), temperature 1 the next the
// driver reads, and so on.
#ifndef _SIMULATED_CHIP_H
#define _SIMULATED_CHIP_H

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include <LiveReadings.h>
#include <PortDevice.h>
#include <SupportDefs.h>

namespace BPrivate {

enum class ChipModel { W83781D, W83782D, W83697HF, LM78, LM87, IT8705F };

// Where a model keeps its registers: one row per model, in SimulatedChip.cpp.
struct ChipLayout;

// The lower-case name used on the command line ("w83697hf"), and back.
const char* chip_model_name(ChipModel model);
std::optional<ChipModel> find_chip_model(std::string_view name);

class SimulatedChip : public PortDevice
{
public:
	static constexpr uint16 kIndexPort = 0x295;
	static constexpr uint16 kDataPort = 0x296;
	static constexpr int32 kMaxChannels = 4;

	explicit SimulatedChip(ChipModel model, uint32 seed = 1);

	uint8 ReadPort(uint16 port) override;
	void WritePort(uint16 port, uint8 value) override;

	ChipModel Model() const;
	int32 TemperatureCount() const;
	int32 FanCount() const;

	// Holds a temperature at a value; the register then encodes it as the chip
	// would (whole degrees, or half degrees on the banked Winbond sensors), so
	// a value the encoding can carry is read back exactly. Indexes the model
	// does not have are ignored.
	void PinTemperature(int32 index, float celsius);
	// Holds a fan at a speed (0: stopped). Its count follows the divisor in
	// force when it is read: 1350000 / (rpm * divisor), truncated, 255 when
	// the fan is too slow to measure or stopped.
	void PinFanRpm(int32 index, int32 rpm);

	// Readings that replace the drift of every channel not pinned or held;
	// temperature i and fan i come from slot i. Nullptr drifts again.
	void SetLiveReadings(std::shared_ptr<const LiveReadings> readings);

	// The next `count` reads of the index port show the busy bit.
	void SetBusyReads(int32 count);
	// While set, every read of the index port shows the busy bit.
	void SetBusyForever(bool busy);

	// The register as a data-port read would give it now, without the read's
	// side effects. The bank counts for 0x50-0x5F on the Winbond chips only.
	uint8 RegisterValue(uint8 bank, uint8 reg) const;
	// Sets a register as if the chip held that value. A measurement register
	// set this way keeps the value: its temperature or fan stops following
	// the simulation until it is pinned again.
	void SetRegisterValue(uint8 bank, uint8 reg, uint8 value);

private:
	enum class Source { kDrift, kPinned, kHeld };

	struct Channel
	{
		Source source = Source::kDrift;
		float pinned = 0;
	};

	static constexpr int32 kRegisterCount = 0x80;
	static constexpr int32 kBankCount = 8;
	static constexpr int32 kBankedCount = 0x10;

	void _Reset();
	uint8& _Slot(uint8 bank, uint8 reg);
	uint8 _Slot(uint8 bank, uint8 reg) const;
	uint8 _SelectedBank() const;
	bool _IsBanked(uint8 reg) const;
	uint8 _Read(uint8 bank, uint8 reg) const;
	void _Write(uint8 bank, uint8 reg, uint8 value);
	std::optional<uint8> _Measurement(uint8 bank, uint8 reg) const;
	void _Hold(uint8 bank, uint8 reg);
	float _Temperature(int32 index) const;
	int32 _FanRpm(int32 index) const;
	int32 _FanDivisorCode(int32 index) const;

	const ChipLayout& mLayout;
	const uint32 mSeed;

	mutable std::mutex mLock;
	std::array<uint8, kRegisterCount> mRegisters{};
	std::array<std::array<uint8, kBankedCount>, kBankCount> mBanks{};
	uint8 mIndex = 0;
	bool mIndexLatched = false;
	int32 mBusyReads = 0;
	bool mBusyForever = false;
	std::array<Channel, kMaxChannels> mTemperatures{};
	std::array<Channel, kMaxChannels> mFans{};
	std::shared_ptr<const LiveReadings> mLive;
};

} // namespace BPrivate

#endif // _SIMULATED_CHIP_H
