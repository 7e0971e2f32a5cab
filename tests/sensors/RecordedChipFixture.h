// A driver test on the virtual clock with a simulated chip on the port bus,
// behind a recorder of the traffic. A test may install a chip several times;
// the bus ends as the test found it, which the fixture checks.
#ifndef RECORDED_CHIP_FIXTURE_H
#define RECORDED_CHIP_FIXTURE_H

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ClockFixture.h>
#include <PortDevice.h>
#include <PortRecorder.h>
#include <ScopedPortDevice.h>
#include <SimulatedChip.h>
#include <gtest/gtest.h>

#include "RegisterTrace.h"

class RecordedChipFixture : public ClockFixture
{
protected:
	using Registers = std::vector<std::pair<uint8, uint8>>;

	// A fresh chip of that model in place of any installed before.
	void Install(BPrivate::ChipModel model)
	{
		mChip = std::make_shared<BPrivate::SimulatedChip>(model);
		mRecorder = std::make_shared<BPrivate::PortRecorder>(mChip);
		mBus.emplace(mRecorder);
	}

	void SetBank0(const Registers& registers)
	{
		for (const auto& [reg, value] : registers)
			mChip->SetRegisterValue(0, reg, value);
	}

	void TearDown() override
	{
		mBus.reset();
		EXPECT_EQ(BPrivate::installed_port_device(), mBusBefore) << "a chip stayed on the bus";
	}

	std::string Traffic() const { return register_trace(mRecorder->Accesses()); }

	std::shared_ptr<BPrivate::SimulatedChip> mChip;
	std::shared_ptr<BPrivate::PortRecorder> mRecorder;

private:
	const std::shared_ptr<BPrivate::PortDevice> mBusBefore = BPrivate::installed_port_device();
	std::optional<ScopedPortDevice> mBus;
};

#endif // RECORDED_CHIP_FIXTURE_H
