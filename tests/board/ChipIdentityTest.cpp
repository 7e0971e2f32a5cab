// The chip identified through the index and data ports alone, each model by
// its IDs, and the bank register put back as it was found.
#include <AbsentBus.h>
#include <ChipIdentity.h>
#include <PortRecorder.h>
#include <SimulatedChip.h>

#include <memory>

#include <ClockFixture.h>
#include <PortTraffic.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::AbsentBus;
using BPrivate::ChipIdentity;
using BPrivate::ChipModel;
using BPrivate::identify_chip;
using BPrivate::PortRecorder;
using BPrivate::SimulatedChip;

using namespace port_traffic;

using ChipIdentityTest = ClockFixture;

TEST_F(ChipIdentityTest, EachModelIsIdentified)
{
	const struct
	{
		ChipModel model;
		const char* description;
	} cases[] = {
	    {ChipModel::W83697HF, "Winbond W83697HF (vendor 0x5CA3, chip 0x60)"},
	    {ChipModel::W83781D, "Winbond W83781D (vendor 0x5CA3, chip 0x10)"},
	    {ChipModel::W83782D, "Winbond W83782D (vendor 0x5CA3, chip 0x30)"},
	    {ChipModel::LM78, "National LM78 (chip 0x00)"},
	    {ChipModel::LM87, "National LM87 (company 0x02, revision 0x04)"},
	    {ChipModel::IT8705F, "ITE IT8705F (vendor 0x90)"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.description);
		SimulatedChip chip(testCase.model);
		const ChipIdentity identity = identify_chip(chip);
		EXPECT_EQ(identity.answer, ChipIdentity::Answer::kKnown);
		EXPECT_EQ(identity.description, testCase.description);
	}
	AbsentBus empty;
	EXPECT_EQ(identify_chip(empty).answer, ChipIdentity::Answer::kAbsent);

	SimulatedChip other(ChipModel::W83697HF);
	other.SetRegisterValue(0, 0x58, 0x21);
	const ChipIdentity unsupported = identify_chip(other);
	EXPECT_EQ(unsupported.answer, ChipIdentity::Answer::kUnknown);
	EXPECT_EQ(unsupported.description, "an unsupported Winbond chip (vendor 0x5CA3, chip 0x21)");
}

// The Winbond probe flips the bank register's high-byte bit and selects
// bank 0 for the chip ID, then writes back what it found: here bank 1 with
// the bit set, as a driver may leave it.
TEST_F(ChipIdentityTest, IdentificationPutsTheBankRegisterBack)
{
	auto chip = std::make_shared<SimulatedChip>(ChipModel::W83697HF);
	chip->SetRegisterValue(0, 0x4E, 0x81);
	PortRecorder recorder(chip);
	EXPECT_EQ(identify_chip(recorder).description, "Winbond W83697HF (vendor 0x5CA3, chip 0x60)");
	EXPECT_TRUE(traffic_is(recorder.Accesses(),
	                       {W(0x295, 0x00), R(0x296),       W(0x295, 0x58), R(0x296),
	                        W(0x295, 0x4E), R(0x296, 0x81), W(0x295, 0x4F), R(0x296, 0x5C),
	                        W(0x295, 0x4E), W(0x296, 0x80), W(0x295, 0x4F), R(0x296, 0x5C),
	                        W(0x295, 0x4E), W(0x296, 0x00), W(0x295, 0x4F), R(0x296, 0xA3),
	                        W(0x295, 0x58), R(0x296, 0x60), W(0x295, 0x4E), W(0x296, 0x81)}));
	EXPECT_EQ(chip->RegisterValue(0, 0x4E), 0x81);
}

} // namespace
