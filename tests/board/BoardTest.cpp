// The --board option: which device each form gives, and what a bad one says.
#include <Board.h>

#include <memory>
#include <string>

#include <AbsentBus.h>
#include <ClockFixture.h>
#include <SimulatedChip.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::AbsentBus;
using BPrivate::ChipModel;
using BPrivate::make_board_device;
using BPrivate::PortDevice;
using BPrivate::SimulatedChip;

class BoardTest : public ClockFixture
{
};

struct Pin
{
	uint8 bank, reg, value;
};

TEST_F(BoardTest, SimulatedBoards)
{
	const struct
	{
		const char* board;
		ChipModel model;
		std::vector<Pin> pinned;
	} cases[] = {
	    {"sim", ChipModel::W83697HF, {}},
	    {"sim:w83781d", ChipModel::W83781D, {}},
	    {"sim:w83782d,temp2=-0.5", ChipModel::W83782D, {{2, 0x50, 0xFF}, {2, 0x51, 0x80}}},
	    {"sim:w83697hf,temp0=41,temp1=45.5,fan2=4500",
	     ChipModel::W83697HF,
	     {{0, 0x27, 41}, {1, 0x50, 45}, {1, 0x51, 0x80}, {0, 0x2A, 150}}},
	    {"sim,fan0=0,seed=9", ChipModel::W83697HF, {{0, 0x28, 255}}},
	    {"sim:lm78,temp0=-128,fan2=3000", ChipModel::LM78, {{0, 0x27, 0x80}, {0, 0x2A, 225}}},
	    {"sim:lm87,temp1=127", ChipModel::LM87, {{0, 0x26, 127}}},
	    {"sim:it8705f,temp2=35,fan1=1350000", ChipModel::IT8705F, {{0, 0x2B, 35}, {0, 0x0E, 1}}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.board);
		std::string error = "stale";
		const std::shared_ptr<PortDevice> device = make_board_device(testCase.board, error);
		EXPECT_EQ(error, "");
		const auto chip = std::dynamic_pointer_cast<SimulatedChip>(device);
		ASSERT_NE(chip, nullptr);
		EXPECT_EQ(chip->Model(), testCase.model);
		clock().Advance(600000000);
		for (const Pin& pin : testCase.pinned)
			EXPECT_EQ(chip->RegisterValue(pin.bank, pin.reg), pin.value)
			    << "register 0x" << std::hex << int(pin.reg);
	}
}

TEST_F(BoardTest, TheSeedChoosesTheDrift)
{
	std::string error;
	const auto seeded = std::dynamic_pointer_cast<SimulatedChip>(
	    make_board_device("sim:w83782d,seed=4000000000", error));
	ASSERT_NE(seeded, nullptr) << error;
	SimulatedChip same(ChipModel::W83782D, 4000000000u);
	SimulatedChip unseeded(ChipModel::W83782D);
	int differences = 0;
	for (int minute = 0; minute < 30; minute++) {
		clock().Advance(60000000);
		for (uint8 reg : {0x27, 0x28, 0x29, 0x2A}) {
			EXPECT_EQ(seeded->RegisterValue(0, reg), same.RegisterValue(0, reg));
			differences += seeded->RegisterValue(0, reg) != unseeded.RegisterValue(0, reg);
		}
	}
	EXPECT_GT(differences, 0);
}

TEST_F(BoardTest, AnEmptyBus)
{
	std::string error;
	const std::shared_ptr<PortDevice> device = make_board_device("none", error);
	EXPECT_EQ(error, "");
	ASSERT_NE(std::dynamic_pointer_cast<AbsentBus>(device), nullptr);
}

TEST_F(BoardTest, MalformedOptionsSayWhatIsWrong)
{
	const struct
	{
		const char* board;
		const char* error;
	} cases[] = {
	    {"", "unknown board \"\": expected auto, sim[:MODEL][,KEY=VALUE...], "
	         "hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	         "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"simulator", "unknown board \"simulator\": expected auto, sim[:MODEL][,KEY=VALUE...], "
	                  "hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	                  "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"sim:", "unknown chip model \"\" in board \"sim:\": expected w83697hf, w83781d, w83782d, "
	             "lm78, lm87 or it8705f"},
	    {"sim:W83697HF", "unknown chip model \"W83697HF\" in board \"sim:W83697HF\": expected "
	                     "w83697hf, w83781d, w83782d, lm78, lm87 or it8705f"},
	    {"sim:lm78,temp0", "malformed setting \"temp0\" in board \"sim:lm78,temp0\": expected "
	                       "KEY=VALUE"},
	    {"sim,", "malformed setting \"\" in board \"sim,\": expected KEY=VALUE"},
	    {"sim,volt0=3", "unknown setting \"volt0\" in board \"sim,volt0=3\": expected "
	                    "temp0..temp3, fan0..fan3 or seed"},
	    {"sim,temp4=40", "unknown setting \"temp4\" in board \"sim,temp4=40\": expected "
	                     "temp0..temp3, fan0..fan3 or seed"},
	    {"sim,temp0=hot", "bad value \"hot\" for temp0 in board \"sim,temp0=hot\": expected "
	                      "degrees Celsius from -128 to 127"},
	    {"sim,temp0=40C", "bad value \"40C\" for temp0 in board \"sim,temp0=40C\": expected "
	                      "degrees Celsius from -128 to 127"},
	    {"sim,temp0=nan", "bad value \"nan\" for temp0 in board \"sim,temp0=nan\": expected "
	                      "degrees Celsius from -128 to 127"},
	    {"sim,temp1=127.5", "bad value \"127.5\" for temp1 in board \"sim,temp1=127.5\": "
	                        "expected degrees Celsius from -128 to 127"},
	    {"sim,fan0=-1", "bad value \"-1\" for fan0 in board \"sim,fan0=-1\": expected "
	                    "revolutions per minute from 0 to 1350000"},
	    {"sim,fan0=2500.5", "bad value \"2500.5\" for fan0 in board \"sim,fan0=2500.5\": expected "
	                        "revolutions per minute from 0 to 1350000"},
	    {"sim,seed=", "bad value \"\" for seed in board \"sim,seed=\": expected a whole number "
	                  "from 0 to 4294967295"},
	    {"sim,seed=4294967296", "bad value \"4294967296\" for seed in board "
	                            "\"sim,seed=4294967296\": expected a whole number from 0 to "
	                            "4294967295"},
	    {"sim,fan1=3000,fan1=2000", "setting \"fan1=2000\" repeats \"fan1=3000\" in board "
	                                "\"sim,fan1=3000,fan1=2000\""},
	    {"sim:lm78,temp1=40", "lm78 has no temperature 1 (\"temp1=40\" in board "
	                          "\"sim:lm78,temp1=40\")"},
	    {"sim:lm87,fan2=3000", "lm87 has no fan 2 (\"fan2=3000\" in board \"sim:lm87,fan2=3000\")"},
	    {"ports,seed=1",
	     "board \"ports,seed=1\" takes no model or settings: expected auto, "
	     "sim[:MODEL][,KEY=VALUE...], hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	     "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"none:lm78",
	     "board \"none:lm78\" takes no model or settings: expected auto, "
	     "sim[:MODEL][,KEY=VALUE...], hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	     "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"auto:lm78",
	     "board \"auto:lm78\" takes no model or settings: expected auto, "
	     "sim[:MODEL][,KEY=VALUE...], hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	     "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"hwmon:lm79", "unknown chip model \"lm79\" in board \"hwmon:lm79\": expected "
	                   "w83697hf, w83781d, w83782d, lm78, lm87 or it8705f"},
	    {"hwmon,temp0", "malformed setting \"temp0\" in board \"hwmon,temp0\": expected "
	                    "SLOT=ID"},
	    {"hwmon,seed=3", "unknown slot \"seed\" in board \"hwmon,seed=3\": expected "
	                     "temp0..temp3 or fan0..fan3"},
	    {"hwmon,fan0=/fan2", "bad channel \"/fan2\" for fan0 in board \"hwmon,fan0=/fan2\": "
	                         "expected CHIP[/LABEL][@DEVICE]"},
	    {"hwmon,temp1=acpitz,temp1=nvme", "setting \"temp1=nvme\" pins a slot pinned before in "
	                                      "board \"hwmon,temp1=acpitz,temp1=nvme\""},
	    {"remote", "board \"remote\" needs a URL: expected auto, sim[:MODEL][,KEY=VALUE...], "
	               "hwmon[:MODEL][,SLOT=ID...], remote:URL[,SLOT=ID...], "
	               "prometheus:URL,instance=NAME[,SLOT=ID...], ports or none"},
	    {"remote:nas:9100", "bad URL \"nas:9100\" in board \"remote\": expected "
	                        "http://HOST[:PORT]/... or https://..."},
	    {"remote:http:///metrics", "bad URL \"http:///metrics\" in board \"remote\": expected "
	                               "http://HOST[:PORT]/... or https://..."},
	    // Credentials on the command line are refused without being repeated.
	    {"remote:http://me:secret@nas:9100/metrics",
	     "board remote: the URL holds credentials; put them in a file named by token=FILE"},
	    {"prometheus:ftp://me:secret@prom", "bad URL in board \"prometheus\": expected "
	                                        "http://HOST[:PORT]/... or https://..."},
	    {"remote:http://nas:9100/metrics,instance=nas",
	     "board \"remote\" takes no instance: its URL is the machine's own"},
	    {"remote:http://nas:9100/metrics,token=", "empty token= in board \"remote\""},
	    {"remote:http://nas:9100/metrics,token=/nonexistent/token",
	     "cannot read credentials from /nonexistent/token"},
	    {"remote:http://nas:9100/metrics,fan0", "malformed setting \"fan0\" in board "
	                                            "\"remote:http://nas:9100/metrics,fan0\": "
	                                            "expected SLOT=ID"},
	    {"remote:http://nas:9100/metrics,max-age=10",
	     "board \"remote\" takes no max-age: its answers are live"},
	    {"prometheus:http://prom:9090,instance=nas,max-age=0",
	     "bad value \"0\" for max-age in board \"prometheus\": expected whole seconds from 1 to "
	     "3600"},
	    {"prometheus:http://prom:9090,instance=nas,max-age=1m",
	     "bad value \"1m\" for max-age in board \"prometheus\": expected whole seconds from 1 to "
	     "3600"},
	    {"prometheus:http://prom:9090", "board \"prometheus\" needs instance=NAME (deskbar "
	                                    "--list-sensors --board prometheus:URL lists them)"},
	    {"prometheus:http://prom:9090,instance=nas,temp0=k10temp,temp0=coretemp",
	     "setting \"temp0=coretemp\" pins a slot pinned before in board \"prometheus\""},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.board);
		std::string error;
		EXPECT_EQ(make_board_device(testCase.board, error), nullptr);
		EXPECT_EQ(error, testCase.error);
	}
}

} // namespace
