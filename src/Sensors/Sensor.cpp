/*
 * Reads and writes hardware-monitor registers through an index/data port pair and keeps the latest
 * temperatures and fan speeds with their extremes. A driver passes its ChipLayout to _DescribeChip
 * first; on an update _ReadChip then fills the current readings and Sensor::Update folds them into
 * the extremes. Register traffic depends on two pieces of lasting state: mLastAccessTime, which
 * spaces the reads, and the bank selected in a Winbond chip, which stays in force until the next
 * W83xxxBankSelect. An index write and the data access after it form a pair, since another index
 * write in between would redirect that access.
 */
#include "Sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

#include <OS.h>

namespace {

// Every supported chip answers at this index/data pair on bus 0.
constexpr int32 kIsaBus = 0;
constexpr uint16 kIndexPort = 0x295;
constexpr uint16 kDataPort = 0x296;
constexpr int32 kPortAccessSize = 1;

constexpr uint8 kBusyBit = 0x80;
constexpr bigtime_t kBusyPollInterval = 1000;
constexpr int32 kMaxBusyRetries = 10;
constexpr char kTimeoutMessage[] = "Calidra: chip access timed out.";

constexpr uint8 kMaxBitNumber = 7;

// Winbond register map (bank-independent unless noted).
constexpr uint8 kBankSelectRegister = 0x4E;
constexpr uint8 kBankNumberMask = 0x07;
constexpr uint8 kBankHighFlag = 0x80;
constexpr uint8 kBankedTemperature = 0x50;
constexpr uint8 kBankedHalfDegree = 0x51;
constexpr uint8 kHalfDegreeBit = 7;
constexpr uint8 kDivisorHighBits = 0x5D;
// Fan n keeps the third bit of its divisor code in bit 5 + n of kDivisorHighBits, so fan 2 uses
// bit 7, the last one in the register.
constexpr uint8 kDivisorHighBitOfFan0 = 5;
constexpr uint8 kDivisorHighBitValue = 4;
constexpr uint8 kTwoBitCodeMask = 0x3;
constexpr uint8 kThreeBitCodeMask = 0x7;
constexpr uint8 kDivisorHighCodeBit = 0x4;

constexpr uint8 kWinbondFanDivisorRegister = 0x47;

// Low two bits of each fan's divisor code, in fan order.
constexpr RegisterField kW83781DivisorFields[] = {
    {kWinbondFanDivisorRegister, 4, kTwoBitCodeMask},
    {kWinbondFanDivisorRegister, 6, kTwoBitCodeMask},
    {0x4B, 6, kTwoBitCodeMask},
};
constexpr uint32 kWinbondFanCount = std::size(kW83781DivisorFields);

// The minimum starts high and the maximum low, so a first counted reading between the two becomes
// both extremes.
constexpr float kInitialTemperatureMin = 99.9f;
constexpr float kInitialTemperatureMax = 0.0f;
constexpr int32 kInitialFanSpeedMin = 99999;
constexpr int32 kInitialFanSpeedMax = 0;

// Readings settle for a while after construction before they count as extremes.
constexpr bigtime_t kSettlingPeriod = 3000000;

constexpr double kFanClockCountsPerMinute = 1350000.0;
constexpr uint8 kFanCountMissing = 0;
constexpr uint8 kFanCountOverflow = 255;
constexpr int32 kRpmOfMissingCount = 99999;
constexpr int32 kRpmOfOverflow = 0;
// Beyond these exponents the quotient saturates anyway; clamping keeps ldexp finite.
constexpr int32 kMinDivisorExponent = -64;
constexpr int32 kMaxDivisorExponent = 64;

constexpr float kOutOfRangeTemperature = -1.0f;
constexpr int32 kOutOfRangeValue = -1;

void* port_address(uint16 port)
{
	return reinterpret_cast<void*>(static_cast<uintptr_t>(port));
}

uint8 read_port(uint16 port)
{
	return static_cast<uint8>(read_isa_io(kIsaBus, port_address(port), kPortAccessSize));
}

void write_port(uint16 port, uint8 value)
{
	write_isa_io(kIsaBus, port_address(port), kPortAccessSize, value);
}

} // namespace

Sensor::Sensor()
    : mBusArbitration(true), mPrintDebug(false), mAccessDelay(0), mLastAccessTime(0),
      mSensorType(ST_W83697HF), mSensorName(""), mCreationTime(system_time()),
      mMinMaxAutoResetTime(0), mMinMaxAutoResetPending(false), mTemperatureCount(0), mTemperature{},
      mTemperatureMin{}, mTemperatureMax{}, mTemperaturePrecision{}, mFanCount(0), mFanSpeed{},
      mFanSpeedMin{}, mFanSpeedMax{}, mFanDivisor{}, mFanDivisorSettable{}, mFanDivisorMax{}
{
	// The initializers leave the extremes at zero, and a zero minimum would hide any positive
	// reading.
	ResetMinMax();
}

Sensor::~Sensor()
{
}

// The drivers refresh their readings before calling this. A due reset comes before UpdateMinMax,
// so the current readings become the first ones counted in the new period.
void Sensor::Update()
{
	if (mMinMaxAutoResetPending && system_time() >= mMinMaxAutoResetTime) {
		ResetMinMax();
		mMinMaxAutoResetPending = false;
	}
	UpdateMinMax();
}

void Sensor::UpdateMinMax()
{
	// The settling time runs from construction, not from the last reset. Until 3 seconds have
	// passed the extremes keep their initial values.
	if (system_time() < mCreationTime + kSettlingPeriod)
		return;

	for (uint32 i = 0; i < mTemperatureCount; i++) {
		const float value = mTemperature[i];
		// A NaN reading is stored as the minimum to make it visible, and the next reading replaces
		// it because the stored NaN is tested too. The maximum never takes a NaN, as the
		// comparison below is false for it.
		if (value <= mTemperatureMin[i] || std::isnan(value) || std::isnan(mTemperatureMin[i]))
			mTemperatureMin[i] = value;
		if (mTemperatureMax[i] < value)
			mTemperatureMax[i] = value;
	}
	for (uint32 i = 0; i < mFanCount; i++) {
		mFanSpeedMin[i] = std::min(mFanSpeedMin[i], mFanSpeed[i]);
		mFanSpeedMax[i] = std::max(mFanSpeedMax[i], mFanSpeed[i]);
	}
}

void Sensor::ResetMinMax()
{
	// Fills the whole arrays rather than the counted entries, because the constructor calls this
	// while both counts are still zero.
	std::fill(std::begin(mTemperatureMin), std::end(mTemperatureMin), kInitialTemperatureMin);
	std::fill(std::begin(mTemperatureMax), std::end(mTemperatureMax), kInitialTemperatureMax);
	std::fill(std::begin(mFanSpeedMin), std::end(mFanSpeedMin), kInitialFanSpeedMin);
	std::fill(std::begin(mFanSpeedMax), std::end(mFanSpeedMax), kInitialFanSpeedMax);
}

void Sensor::SetMinMaxAutoResetTime(bigtime_t when)
{
	// The time is absolute, on the system_time() clock. It fires once: a later call replaces it,
	// and a time already past resets at the next Update().
	mMinMaxAutoResetTime = when;
	mMinMaxAutoResetPending = true;
}

float Sensor::Temperature(uint32 index) const
{
	return index < mTemperatureCount ? mTemperature[index] : kOutOfRangeTemperature;
}

float Sensor::TemperatureMin(uint32 index) const
{
	return index < mTemperatureCount ? mTemperatureMin[index] : kOutOfRangeTemperature;
}

float Sensor::TemperatureMax(uint32 index) const
{
	return index < mTemperatureCount ? mTemperatureMax[index] : kOutOfRangeTemperature;
}

int32 Sensor::TemperaturePrecision(uint32 index) const
{
	return index < mTemperatureCount ? mTemperaturePrecision[index] : 0;
}

int32 Sensor::FanSpeed(uint32 index) const
{
	return index < mFanCount ? mFanSpeed[index] : kOutOfRangeValue;
}

int32 Sensor::FanSpeedMin(uint32 index) const
{
	return index < mFanCount ? mFanSpeedMin[index] : kOutOfRangeValue;
}

int32 Sensor::FanSpeedMax(uint32 index) const
{
	return index < mFanCount ? mFanSpeedMax[index] : kOutOfRangeValue;
}

int32 Sensor::FanDivisor(uint32 index) const
{
	// This is the divisor code, a power of two, not the divisor itself: code 3 means the fan is
	// read at divisor 8.
	return index < mFanCount ? mFanDivisor[index] : kOutOfRangeValue;
}

int32 Sensor::FanDivisorMax(uint32 index) const
{
	return index < mFanCount ? mFanDivisorMax[index] : kOutOfRangeValue;
}

bool Sensor::IsFanDivisorSettable(uint32 index) const
{
	return index < mFanCount && mFanDivisorSettable[index];
}

// Computes 1350000 / (count * 2^code). A count of 150 at code 1 gives 1350000 / 300 = 4500 rpm.
// The counts 0 and 255 carry no speed and are answered first, which also keeps zero out of the
// division.
int32 Sensor::ConvertRPM_LM78(uint8 count, int32 code)
{
	if (count == kFanCountMissing)
		return kRpmOfMissingCount;
	if (count == kFanCountOverflow)
		return kRpmOfOverflow;

	const int32 exponent = std::clamp(code, kMinDivisorExponent, kMaxDivisorExponent);
	const double rpm = kFanClockCountsPerMinute / std::ldexp(static_cast<double>(count), exponent);
	// Only a nonsensical negative code gets here; saturate rather than overflow.
	if (rpm >= static_cast<double>(std::numeric_limits<int32>::max()))
		return std::numeric_limits<int32>::max();
	return static_cast<int32>(rpm);
}

// The chip raises the busy bit on the index port while it is still busy with
// an earlier access; give it about 11 ms before abandoning this one.
bool Sensor::_WaitUntilReady()
{
	// With arbitration off the busy bit is not polled at all and the access goes ahead at once.
	if (!mBusArbitration)
		return true;

	for (int32 retry = 0; retry <= kMaxBusyRetries; retry++) {
		if ((read_port(kIndexPort) & kBusyBit) == 0)
			return true;
		snooze(kBusyPollInterval);
	}
	puts(kTimeoutMessage);
	return false;
}

uint8 Sensor::ISA_SensorPort_read(uint8 reg)
{
	// Keeps the starts of successive reads at least mAccessDelay microseconds apart.
	const bigtime_t earliestStart = mLastAccessTime + mAccessDelay;
	if (system_time() < earliestStart)
		snooze_until(earliestStart, B_SYSTEM_TIMEBASE);
	mLastAccessTime = system_time();

	// A timeout yields 0, which a caller cannot tell from a register that holds 0; as a fan count
	// it converts to 99999 rpm.
	if (!_WaitUntilReady())
		return 0;

	write_port(kIndexPort, reg);
	// The delay is measured from the stamp above, so time spent polling the busy bit counts
	// towards it.
	snooze_until(mLastAccessTime + mAccessDelay, B_SYSTEM_TIMEBASE);
	return read_port(kDataPort);
}

void Sensor::ISA_SensorPort_write(uint8 reg, uint8 value)
{
	// On a timeout the value is dropped and the caller gets no result to check.
	if (!_WaitUntilReady())
		return;

	write_port(kIndexPort, reg);
	write_port(kDataPort, value);
}

bool Sensor::ISA_SensorPort_getbit(uint8 reg, uint8 bit)
{
	// An invalid bit number is answered without touching the chip.
	if (bit > kMaxBitNumber)
		return false;
	return (ISA_SensorPort_read(reg) >> bit) & 1;
}

void Sensor::ISA_SensorPort_setbit(uint8 reg, uint8 bit)
{
	if (bit > kMaxBitNumber)
		return;
	const uint8 value = ISA_SensorPort_read(reg);
	ISA_SensorPort_write(reg, static_cast<uint8>(value | (1 << bit)));
}

// Unlike setbit, an invalid bit number still writes the register back unchanged.
void Sensor::ISA_SensorPort_clearbit(uint8 reg, uint8 bit)
{
	uint8 value = ISA_SensorPort_read(reg);
	if (bit <= kMaxBitNumber)
		value = static_cast<uint8>(value & ~(1 << bit));
	ISA_SensorPort_write(reg, value);
}

void Sensor::W83xxxBankSelect(uint8 bank, bool highFlag)
{
	// The whole register is rewritten: bank 1 with the high flag gives 0x81, and bits 3 to 6
	// become zero.
	uint8 value = bank & kBankNumberMask;
	if (highFlag)
		value |= kBankHighFlag;

	if (!_WaitUntilReady())
		return;

	write_port(kIndexPort, kBankSelectRegister);
	write_port(kDataPort, value);
}

uint8 Sensor::_ReadField(const RegisterField& field)
{
	return field.Extract(ISA_SensorPort_read(field.reg));
}

void Sensor::_WriteField(const RegisterField& field, uint8 code)
{
	// Fields share registers, so the neighbouring bits must be read first and kept. With shift 4
	// and mask 0x3, inserting code 2 into 0x5F gives 0x6F.
	const uint8 value = ISA_SensorPort_read(field.reg);
	ISA_SensorPort_write(field.reg, field.Insert(value, code));
}

float Sensor::_ReadWinbondBankedTemperature(uint8 bank)
{
	// The bank stays selected on return. A whole part of 45 with bit 7 of the second register set
	// gives 45.5.
	W83xxxBankSelect(bank, true);
	float temperature = ISA_SensorPort_read(kBankedTemperature);
	if ((ISA_SensorPort_read(kBankedHalfDegree) >> kHalfDegreeBit) & 1)
		temperature += 0.5f;
	return temperature;
}

uint8 Sensor::GetW83781FanDivisor(uint32 fan)
{
	// Bank 0 is selected before the range check, so even an invalid fan number leaves the chip in
	// bank 0.
	W83xxxBankSelect(0, false);
	if (fan >= kWinbondFanCount)
		return 0;
	return _ReadField(kW83781DivisorFields[fan]);
}

void Sensor::SetW83781FanDivisor(uint32 fan, uint8 code)
{
	code &= kTwoBitCodeMask;
	W83xxxBankSelect(0, false);
	if (fan >= kWinbondFanCount)
		return;
	_WriteField(kW83781DivisorFields[fan], code);
}

uint8 Sensor::GetW83697FanDivisor(uint32 fan)
{
	if (fan >= kWinbondFanCount)
		return 0;

	// Joins two low bits with one high bit: low bits 1 and a set high bit make code 5, which is
	// divisor 32.
	uint8 code = GetW83781FanDivisor(fan);
	W83xxxBankSelect(0, false);
	const uint8 highBits = ISA_SensorPort_read(kDivisorHighBits);
	if ((highBits >> (kDivisorHighBitOfFan0 + fan)) & 1)
		code += kDivisorHighBitValue;
	return code;
}

void Sensor::SetW83697FanDivisor(uint32 fan, uint8 code)
{
	code &= kThreeBitCodeMask;
	if (mPrintDebug)
		printf("SetW83697FanDivisor (%u): %x\n", static_cast<unsigned>(fan), code);

	if (fan < kWinbondFanCount) {
		W83xxxBankSelect(0, false);
		// Splits the code between two registers. For fan 1, code 6 sets bit 6 here and passes 2 on
		// as the low bits.
		const uint8 highBitMask = static_cast<uint8>(1 << (kDivisorHighBitOfFan0 + fan));
		uint8 highBits = ISA_SensorPort_read(kDivisorHighBits);
		if (code & kDivisorHighCodeBit)
			highBits |= highBitMask;
		else
			highBits &= static_cast<uint8>(~highBitMask);
		ISA_SensorPort_write(kDivisorHighBits, highBits);
		SetW83781FanDivisor(fan, code & kTwoBitCodeMask);
	}

	if (mPrintDebug) {
		const uint8 highBits = ISA_SensorPort_read(kDivisorHighBits);
		const uint8 lowBits = ISA_SensorPort_read(kWinbondFanDivisorRegister);
		printf(" 0x%x 0x%x\n", lowBits, highBits);
	}
}

void Sensor::_DescribeChip(const ChipLayout& chip)
{
	// Must run before the readings are used, since the getters check their index against these
	// counts. The counts must not exceed kMaxReadings, because the arrays are filled without a
	// check.
	mSensorType = chip.type;
	mSensorName = chip.name;
	mTemperatureCount = static_cast<uint32>(chip.temperatures.size());
	for (uint32 i = 0; i < mTemperatureCount; i++)
		mTemperaturePrecision[i] = chip.temperatures[i].precision;
	mFanCount = chip.FanCount();
	for (uint32 fan = 0; fan < mFanCount; fan++) {
		mFanDivisorSettable[fan] = _IsChipFanDivisorSettable(chip, fan);
		mFanDivisorMax[fan] = chip.maxDivisorCodes[fan];
	}
}

// All temperatures, then all divisors, then all counts: the divisor reads
// leave a Winbond chip in bank 0, where the fan counts are.
void Sensor::_ReadChip(const ChipLayout& chip)
{
	for (uint32 i = 0; i < chip.temperatures.size(); i++) {
		const ChipTemperature& temperature = chip.temperatures[i];
		// The meaning of "where" depends on the source: a bank number for kWinbondBank, otherwise
		// a register number.
		if (temperature.source == TemperatureSource::kWinbondBank)
			mTemperature[i] = _ReadWinbondBankedTemperature(temperature.where);
		else
			mTemperature[i] = ISA_SensorPort_read(temperature.where);
	}
	for (uint32 fan = 0; fan < chip.FanCount(); fan++)
		mFanDivisor[fan] = _ReadChipFanDivisor(chip, fan);
	for (uint32 fan = 0; fan < chip.FanCount(); fan++) {
		// The count registers are consecutive: starting at 0x28, fan 2 is read from 0x2A. The
		// conversion uses the divisor code fetched just before.
		const uint8 countRegister = static_cast<uint8>(chip.firstFanCountRegister + fan);
		mFanSpeed[fan] = ConvertRPM_LM78(ISA_SensorPort_read(countRegister), mFanDivisor[fan]);
	}
}

void Sensor::_SetChipFanDivisor(const ChipLayout& chip, uint32 fan, uint8 code)
{
	// Only the chip is changed; mFanDivisor keeps the old code until the next _ReadChip. Codes too
	// large for the field are masked, not refused: 9 becomes 1 in a two-bit field.
	if (fan >= chip.FanCount() || !_IsChipFanDivisorSettable(chip, fan))
		return;

	switch (chip.divisorLayout) {
	case FanDivisorLayout::kRegisterFields:
		_WriteField(chip.divisorFields[fan], code);
		break;
	case FanDivisorLayout::kW83781:
		SetW83781FanDivisor(fan, code);
		break;
	case FanDivisorLayout::kW83697:
		SetW83697FanDivisor(fan, code);
		break;
	}
}

bool Sensor::_IsChipFanDivisorSettable(const ChipLayout& chip, uint32 fan) const
{
	// The field table may be shorter than the fan list, and fans past its end have a fixed
	// divisor. The LM78 has two fields for three fans, so its fan 2 cannot be set.
	if (chip.divisorLayout == FanDivisorLayout::kRegisterFields)
		return fan < chip.divisorFields.size();
	return fan < chip.FanCount();
}

int32 Sensor::_ReadChipFanDivisor(const ChipLayout& chip, uint32 fan)
{
	switch (chip.divisorLayout) {
	case FanDivisorLayout::kRegisterFields:
		if (fan < chip.divisorFields.size())
			return _ReadField(chip.divisorFields[fan]);
		// For LM78 fan 2 this is code 1, divisor 2.
		return chip.fixedDivisorCode;
	case FanDivisorLayout::kW83781:
		return GetW83781FanDivisor(fan);
	case FanDivisorLayout::kW83697:
		return GetW83697FanDivisor(fan);
	}
	return chip.fixedDivisorCode;
}
