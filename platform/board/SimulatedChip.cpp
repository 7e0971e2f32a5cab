#include "SimulatedChip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include <OS.h>

namespace BPrivate {

// Register map shared by the models; the per-model layout is the table below.
namespace {

constexpr uint8 kIndexMask = 0x7F;
constexpr uint8 kBusyBit = 0x80;
constexpr uint8 kFloatingByte = 0xFF;
constexpr uint8 kNoRegister = 0xFF;

// Winbond banking: 0x4E bits 2-0 select the bank of 0x50-0x5F, bit 7 (HBACS)
// chooses which byte of the vendor ID 0x4F shows.
constexpr uint8 kBankSelect = 0x4E;
constexpr uint8 kBankMask = 0x07;
constexpr uint8 kHighByteAccess = 0x80;
constexpr uint8 kVendorId = 0x4F;
constexpr uint8 kVendorIdHigh = 0x5C;
constexpr uint8 kVendorIdLow = 0xA3;
constexpr uint8 kFirstBanked = 0x50;
constexpr uint8 kLastBanked = 0x5F;

// Writing the configuration register's bit 7 restores the power-on values;
// the bit itself always reads 0.
constexpr uint8 kInitialization = 0x80;

// The banked sensors carry half degrees in bit 7 of the byte after the MSB.
constexpr uint8 kHalfDegreeBit = 0x80;

// Fan tachometers count a 22.5 kHz clock, divided, over one revolution of a
// two-pulse fan: 60 * 22500.
constexpr int64 kFanClock = 1350000;
constexpr uint8 kCountOverflow = 255;

// What an input with nothing connected reads: the top of the temperature
// range, and a tachometer that never sees a pulse.
constexpr float kUnconnectedCelsius = 127;
constexpr int32 kUnconnectedRpm = 0;

enum class Role { kBoard, kCpu };

struct TemperatureChannel
{
	uint8 bank; // counts only for a banked register
	uint8 reg;
	bool halfDegree;
	Role role;
};

// The divisor code a field holds is codes[field value]; the field value is
// `width` bits of `reg` at `shift`, plus bit `highBit` of `highReg` on top.
struct DivisorField
{
	uint8 reg;
	uint8 shift;
	uint8 width;
	uint8 highReg;
	uint8 highBit;
	std::span<const uint8> codes;
};

struct FanChannel
{
	uint8 countReg;
	DivisorField divisor;
};

struct ResetValue
{
	uint8 bank;
	uint8 reg;
	uint8 value;
};

constexpr uint8 kPowerCodes[] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr uint8 kFixedDivideBy2[] = {1};
// IT8705F fan 3: bit 6 of 0x0B chooses divide by 2 or by 8.
constexpr uint8 kIt8705Fan3Codes[] = {1, 3};

constexpr DivisorField kFixedDivisor = {kNoRegister, 0, 0, kNoRegister, 0, kFixedDivideBy2};

constexpr DivisorField two_bit(uint8 reg, uint8 shift)
{
	return {reg, shift, 2, kNoRegister, 0, kPowerCodes};
}

// The W83782D layout: the code's bit 2 in 0x5D bit 5, 6 or 7.
constexpr DivisorField three_bit(uint8 reg, uint8 shift, uint8 highBit)
{
	return {reg, shift, 2, 0x5D, highBit, kPowerCodes};
}

constexpr TemperatureChannel kWinbondTemperatures[] = {
    {0, 0x27, false, Role::kBoard},
    {1, 0x50, true, Role::kCpu},
    {2, 0x50, true, Role::kBoard},
};
constexpr TemperatureChannel kLM78Temperatures[] = {{0, 0x27, false, Role::kBoard}};
constexpr TemperatureChannel kLM87Temperatures[] = {
    {0, 0x27, false, Role::kBoard},
    {0, 0x26, false, Role::kCpu},
};
constexpr TemperatureChannel kIT8705Temperatures[] = {
    {0, 0x29, false, Role::kBoard},
    {0, 0x2A, false, Role::kCpu},
    {0, 0x2B, false, Role::kBoard},
};

constexpr FanChannel kW83781Fans[] = {
    {0x28, two_bit(0x47, 4)},
    {0x29, two_bit(0x47, 6)},
    {0x2A, two_bit(0x4B, 6)},
};
constexpr FanChannel kW83782Fans[] = {
    {0x28, three_bit(0x47, 4, 5)},
    {0x29, three_bit(0x47, 6, 6)},
    {0x2A, three_bit(0x4B, 6, 7)},
};
constexpr FanChannel kLM78Fans[] = {
    {0x28, two_bit(0x47, 4)},
    {0x29, two_bit(0x47, 6)},
    {0x2A, kFixedDivisor},
};
constexpr FanChannel kLM87Fans[] = {
    {0x28, two_bit(0x47, 4)},
    {0x29, two_bit(0x47, 6)},
};
constexpr FanChannel kIT8705Fans[] = {
    {0x0D, {0x0B, 0, 3, kNoRegister, 0, kPowerCodes}},
    {0x0E, {0x0B, 3, 3, kNoRegister, 0, kPowerCodes}},
    {0x0F, {0x0B, 6, 1, kNoRegister, 0, kIt8705Fan3Codes}},
};

// Power-on values: configuration, divisors (divide by 2), serial address and
// identification. The W83697HF's are those a running board shows.
constexpr ResetValue kW83781Reset[] = {
    {0, 0x40, 0x08}, {0, 0x46, 0x40}, {0, 0x47, 0x50}, {0, 0x48, 0x2D},
    {0, 0x49, 0x02}, {0, 0x4A, 0x01}, {0, 0x4B, 0x44}, {0, 0x4C, 0x01},
    {0, 0x4D, 0x15}, {0, 0x4E, 0x80}, {0, 0x57, 0x80}, {0, 0x58, 0x10},
};
constexpr ResetValue kW83782Reset[] = {
    {0, 0x40, 0x08}, {0, 0x46, 0x40}, {0, 0x47, 0x50}, {0, 0x48, 0x2D}, {0, 0x49, 0x02},
    {0, 0x4A, 0x01}, {0, 0x4B, 0x44}, {0, 0x4C, 0x01}, {0, 0x4D, 0x15}, {0, 0x4E, 0x80},
    {0, 0x57, 0x80}, {0, 0x58, 0x30}, {0, 0x5D, 0x00},
};
constexpr ResetValue kW83697Reset[] = {
    {0, 0x40, 0x01}, {0, 0x47, 0x5F}, {0, 0x48, 0x1F}, {0, 0x49, 0x02}, {0, 0x4A, 0x89},
    {0, 0x4B, 0x44}, {0, 0x4C, 0x58}, {0, 0x4D, 0x95}, {0, 0x4E, 0x00}, {0, 0x57, 0x80},
    {0, 0x58, 0x60}, {0, 0x59, 0x70}, {0, 0x5C, 0x11}, {0, 0x5D, 0x05},
};
constexpr ResetValue kLM78Reset[] = {
    {0, 0x40, 0x08},
    {0, 0x47, 0x50},
    {0, 0x48, 0x2D},
    {0, 0x49, 0x00},
};
// Company ID 0x02 (National) and a revision both detection schemes accept.
constexpr ResetValue kLM87Reset[] = {
    {0, 0x16, 0x00}, {0, 0x3E, 0x02}, {0, 0x3F, 0x04}, {0, 0x40, 0x08}, {0, 0x47, 0x50},
};
constexpr ResetValue kIT8705Reset[] = {
    {0, 0x00, 0x11}, {0, 0x0B, 0x09}, {0, 0x13, 0x70},
    {0, 0x48, 0x2D}, {0, 0x52, 0x7F}, {0, 0x58, 0x90},
};

} // namespace

struct ChipLayout
{
	ChipModel model;
	const char* name;
	// Bank register 0x4E, banked 0x50-0x5F and the two-byte vendor ID.
	bool winbondBanks;
	// The address port shows busy from an index write to the next data
	// access, as the ISA probes of these parts expect.
	bool busyAfterIndexWrite;
	uint8 configReg;
	std::span<const TemperatureChannel> temperatures;
	std::span<const FanChannel> fans;
	std::span<const ResetValue> resetValues;
};

namespace {

constexpr ChipLayout kLayouts[] = {
    {ChipModel::W83781D, "w83781d", true, true, 0x40, kWinbondTemperatures, kW83781Fans,
     kW83781Reset},
    {ChipModel::W83782D, "w83782d", true, true, 0x40, kWinbondTemperatures, kW83782Fans,
     kW83782Reset},
    {ChipModel::W83697HF, "w83697hf", true, false, 0x40, std::span(kWinbondTemperatures).first(2),
     kW83782Fans, kW83697Reset},
    {ChipModel::LM78, "lm78", false, true, 0x40, kLM78Temperatures, kLM78Fans, kLM78Reset},
    {ChipModel::LM87, "lm87", false, false, 0x40, kLM87Temperatures, kLM87Fans, kLM87Reset},
    {ChipModel::IT8705F, "it8705f", false, false, 0x00, kIT8705Temperatures, kIT8705Fans,
     kIT8705Reset},
};

const ChipLayout& layout_of(ChipModel model)
{
	for (const ChipLayout& layout : kLayouts) {
		if (layout.model == model)
			return layout;
	}
	return kLayouts[0];
}

// Drift envelopes: where a reading wanders, and how far a fan strays from
// its own nominal speed.
struct Range
{
	float low;
	float high;
};
constexpr Range kCpuRange = {40, 55};
constexpr Range kBoardRange = {30, 40};
constexpr Range kFanNominalRange = {2900, 4700};
constexpr float kFanSwing = 200;

// Each reading is a slow wave plus a faster ripple with periods and phases
// drawn from the seed.
constexpr float kSlowShare = 0.75f;
constexpr Range kSlowPeriod = {240, 900};
constexpr Range kRipplePeriod = {25, 90};
constexpr double kMicrosecondsPerSecond = 1e6;

enum Salt : uint64 { kTemperatureSalt = 0x100, kFanSalt = 0x200 };

uint64 split_mix(uint64 value)
{
	value += 0x9E3779B97F4A7C15ull;
	value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
	value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
	return value ^ (value >> 31);
}

// A number in [0, 1) that depends only on the seed, the channel and `draw`.
double unit_draw(uint32 seed, uint64 channel, uint64 draw)
{
	const uint64 bits = split_mix(split_mix(split_mix(seed) ^ channel) ^ draw);
	return static_cast<double>(bits >> 11) / static_cast<double>(1ull << 53);
}

double lerp(Range range, double t)
{
	return range.low + (range.high - range.low) * t;
}

// -1..1, smooth in time.
double wave(uint32 seed, uint64 channel, bigtime_t now)
{
	constexpr double kTurn = 2 * std::numbers::pi;
	const double seconds = now / kMicrosecondsPerSecond;
	const double slow = std::sin(kTurn * (seconds / lerp(kSlowPeriod, unit_draw(seed, channel, 0)) +
	                                      unit_draw(seed, channel, 1)));
	const double ripple =
	    std::sin(kTurn * (seconds / lerp(kRipplePeriod, unit_draw(seed, channel, 2)) +
	                      unit_draw(seed, channel, 3)));
	return kSlowShare * slow + (1 - kSlowShare) * ripple;
}

// Two's complement, whole degrees.
uint8 whole_degree_byte(float celsius)
{
	const long degrees = std::clamp(std::lround(celsius), -128l, 127l);
	return static_cast<uint8>(static_cast<int8>(degrees));
}

// Nine bits in half degrees: the MSB holds the integer part in two's
// complement, bit 7 of the LSB the half.
int32 half_degree_steps(float celsius)
{
	return static_cast<int32>(std::clamp(std::lround(celsius * 2), -256l, 255l));
}

uint8 fan_count(int32 rpm, int32 divisor)
{
	if (rpm <= 0)
		return kCountOverflow;
	const int64 count = kFanClock / (static_cast<int64>(rpm) * divisor);
	// The counter overflows on a slow fan and counts at least one clock on
	// any fan.
	return static_cast<uint8>(std::clamp<int64>(count, 1, kCountOverflow));
}

} // namespace

const char* chip_model_name(ChipModel model)
{
	return layout_of(model).name;
}

std::optional<ChipModel> find_chip_model(std::string_view name)
{
	for (const ChipLayout& layout : kLayouts) {
		if (name == layout.name)
			return layout.model;
	}
	return std::nullopt;
}

SimulatedChip::SimulatedChip(ChipModel model, uint32 seed) : mLayout(layout_of(model)), mSeed(seed)
{
	_Reset();
}

uint8 SimulatedChip::ReadPort(uint16 port)
{
	std::lock_guard guard(mLock);
	if (port == kIndexPort) {
		bool busy = mBusyForever || mIndexLatched;
		if (mBusyReads > 0) {
			mBusyReads--;
			busy = true;
		}
		return mIndex | (busy ? kBusyBit : 0);
	}
	if (port == kDataPort) {
		mIndexLatched = false;
		return _Read(_SelectedBank(), mIndex);
	}
	return kFloatingByte;
}

void SimulatedChip::WritePort(uint16 port, uint8 value)
{
	std::lock_guard guard(mLock);
	if (port == kIndexPort) {
		mIndex = value & kIndexMask;
		mIndexLatched = mLayout.busyAfterIndexWrite;
	} else if (port == kDataPort) {
		mIndexLatched = false;
		_Write(_SelectedBank(), mIndex, value);
	}
}

ChipModel SimulatedChip::Model() const
{
	return mLayout.model;
}

int32 SimulatedChip::TemperatureCount() const
{
	return static_cast<int32>(mLayout.temperatures.size());
}

int32 SimulatedChip::FanCount() const
{
	return static_cast<int32>(mLayout.fans.size());
}

void SimulatedChip::PinTemperature(int32 index, float celsius)
{
	if (index < 0 || index >= TemperatureCount() || !std::isfinite(celsius))
		return;
	std::lock_guard guard(mLock);
	mTemperatures[index] = {Source::kPinned, celsius};
}

void SimulatedChip::PinFanRpm(int32 index, int32 rpm)
{
	if (index < 0 || index >= FanCount())
		return;
	std::lock_guard guard(mLock);
	mFans[index] = {Source::kPinned, static_cast<float>(std::max(rpm, 0))};
}

void SimulatedChip::SetLiveReadings(std::shared_ptr<const LiveReadings> readings)
{
	std::lock_guard guard(mLock);
	mLive = std::move(readings);
}

void SimulatedChip::SetBusyReads(int32 count)
{
	std::lock_guard guard(mLock);
	mBusyReads = std::max(count, 0);
}

void SimulatedChip::SetBusyForever(bool busy)
{
	std::lock_guard guard(mLock);
	mBusyForever = busy;
}

uint8 SimulatedChip::RegisterValue(uint8 bank, uint8 reg) const
{
	std::lock_guard guard(mLock);
	return _Read(bank & kBankMask, reg & kIndexMask);
}

void SimulatedChip::SetRegisterValue(uint8 bank, uint8 reg, uint8 value)
{
	std::lock_guard guard(mLock);
	bank &= kBankMask;
	reg &= kIndexMask;
	_Hold(bank, reg);
	_Slot(bank, reg) = value;
}

void SimulatedChip::_Reset()
{
	mRegisters.fill(0);
	for (auto& bank : mBanks)
		bank.fill(0);
	for (const ResetValue& reset : mLayout.resetValues)
		_Slot(reset.bank, reset.reg) = reset.value;
}

bool SimulatedChip::_IsBanked(uint8 reg) const
{
	return mLayout.winbondBanks && reg >= kFirstBanked && reg <= kLastBanked;
}

uint8& SimulatedChip::_Slot(uint8 bank, uint8 reg)
{
	if (_IsBanked(reg))
		return mBanks[bank][reg - kFirstBanked];
	return mRegisters[reg];
}

uint8 SimulatedChip::_Slot(uint8 bank, uint8 reg) const
{
	return const_cast<SimulatedChip*>(this)->_Slot(bank, reg);
}

uint8 SimulatedChip::_SelectedBank() const
{
	return mLayout.winbondBanks ? (mRegisters[kBankSelect] & kBankMask) : 0;
}

uint8 SimulatedChip::_Read(uint8 bank, uint8 reg) const
{
	if (std::optional<uint8> measured = _Measurement(bank, reg))
		return *measured;
	if (mLayout.winbondBanks && reg == kVendorId) {
		const bool highByte = (mRegisters[kBankSelect] & kHighByteAccess) != 0;
		return highByte ? kVendorIdHigh : kVendorIdLow;
	}
	return _Slot(bank, reg);
}

void SimulatedChip::_Write(uint8 bank, uint8 reg, uint8 value)
{
	if (reg == mLayout.configReg && (value & kInitialization) != 0) {
		_Reset();
		return;
	}
	_Slot(bank, reg) = value;
}

// The byte a live temperature or fan puts in `reg`, or nothing when the
// register holds no live reading.
std::optional<uint8> SimulatedChip::_Measurement(uint8 bank, uint8 reg) const
{
	for (int32 i = 0; i < TemperatureCount(); i++) {
		const TemperatureChannel& channel = mLayout.temperatures[i];
		if (mTemperatures[i].source == Source::kHeld)
			continue;
		if (_IsBanked(channel.reg) && bank != channel.bank)
			continue;
		if (!channel.halfDegree) {
			if (reg == channel.reg)
				return whole_degree_byte(_Temperature(i));
			continue;
		}
		const int32 steps = half_degree_steps(_Temperature(i));
		if (reg == channel.reg)
			return static_cast<uint8>(steps >> 1);
		if (reg == channel.reg + 1)
			return (steps & 1) != 0 ? kHalfDegreeBit : 0;
	}
	for (int32 i = 0; i < FanCount(); i++) {
		if (mFans[i].source != Source::kHeld && reg == mLayout.fans[i].countReg)
			return fan_count(_FanRpm(i), 1 << _FanDivisorCode(i));
	}
	return std::nullopt;
}

// A register about to be set by hand keeps the reading's other byte as it
// stands, and the reading stops following the simulation.
void SimulatedChip::_Hold(uint8 bank, uint8 reg)
{
	for (int32 i = 0; i < TemperatureCount(); i++) {
		const TemperatureChannel& channel = mLayout.temperatures[i];
		if (mTemperatures[i].source == Source::kHeld)
			continue;
		if (_IsBanked(channel.reg) && bank != channel.bank)
			continue;
		const uint8 last = channel.halfDegree ? channel.reg + 1 : channel.reg;
		if (reg < channel.reg || reg > last)
			continue;
		for (uint8 owned = channel.reg; owned <= last; owned++)
			_Slot(bank, owned) = _Read(bank, owned);
		mTemperatures[i].source = Source::kHeld;
	}
	for (int32 i = 0; i < FanCount(); i++) {
		if (reg == mLayout.fans[i].countReg)
			mFans[i].source = Source::kHeld;
	}
}

float SimulatedChip::_Temperature(int32 index) const
{
	if (mTemperatures[index].source == Source::kPinned)
		return mTemperatures[index].pinned;
	if (mLive != nullptr)
		return mLive->Temperature(index).value_or(kUnconnectedCelsius);
	const Range range = mLayout.temperatures[index].role == Role::kCpu ? kCpuRange : kBoardRange;
	const double middle = (range.low + range.high) / 2;
	const double swing = (range.high - range.low) / 2;
	return static_cast<float>(middle +
	                          swing * wave(mSeed, kTemperatureSalt + index, system_time()));
}

int32 SimulatedChip::_FanRpm(int32 index) const
{
	if (mFans[index].source == Source::kPinned)
		return static_cast<int32>(mFans[index].pinned);
	if (mLive != nullptr)
		return mLive->FanRpm(index).value_or(kUnconnectedRpm);
	const uint64 channel = kFanSalt + index;
	const double nominal = lerp(kFanNominalRange, unit_draw(mSeed, channel, 4));
	return static_cast<int32>(
	    std::lround(nominal + kFanSwing * wave(mSeed, channel, system_time())));
}

int32 SimulatedChip::_FanDivisorCode(int32 index) const
{
	const DivisorField& field = mLayout.fans[index].divisor;
	uint32 value = 0;
	if (field.reg != kNoRegister)
		value = (_Slot(0, field.reg) >> field.shift) & ((1u << field.width) - 1);
	if (field.highReg != kNoRegister && (_Slot(0, field.highReg) & (1u << field.highBit)) != 0)
		value |= 1u << field.width;
	return field.codes[std::min<size_t>(value, field.codes.size() - 1)];
}

} // namespace BPrivate
