// Commands as the item's menus send them, a fixture that posts them to the
// item of the in-process host, and entries of the settings file it writes:
//
//	Send(Command('tmpw', {{"SensorIndex", 1}, {"TempWarnLevel", 45}}));
//	StopHost();
//	EXPECT_TRUE(HoldsEntry(ReadSettings(), {"TempWarnLevel", 1, 45}));
#ifndef COMMAND_MESSAGE_H
#define COMMAND_MESSAGE_H

#include <Message.h>
#include <Messenger.h>
#include <TypeConstants.h>

#include <algorithm>
#include <sstream>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "ItemFixture.h"

using CommandValue = std::variant<int32, bool, double, std::vector<uint8>>;

struct CommandField
{
	const char* name;
	CommandValue value;
};

// A command as the menus build it; a byte vector is an "RGBColor" item of
// that many bytes.
inline BMessage Command(uint32 what, const std::vector<CommandField>& fields = {})
{
	BMessage message(what);
	for (const CommandField& field : fields) {
		if (const int32* number = std::get_if<int32>(&field.value))
			message.AddInt32(field.name, *number);
		else if (const bool* flag = std::get_if<bool>(&field.value))
			message.AddBool(field.name, *flag);
		else if (const double* factor = std::get_if<double>(&field.value))
			message.AddDouble(field.name, *factor);
		else {
			const auto& bytes = std::get<std::vector<uint8>>(field.value);
			message.AddData(field.name, B_RGB_COLOR_TYPE, bytes.data(),
			                static_cast<ssize_t>(bytes.size()), true, 1);
		}
	}
	return message;
}

// One entry of the settings file: key, entry index and value; a colour is
// its four bytes.
struct Saved
{
	const char* key;
	int32 index;
	CommandValue value;
};

inline testing::AssertionResult HoldsEntry(const BMessage& settings, const Saved& saved)
{
	std::ostringstream found;
	bool same = false;
	if (const int32* number = std::get_if<int32>(&saved.value)) {
		int32 value = 0;
		same = settings.FindInt32(saved.key, saved.index, &value) == B_OK && value == *number;
		found << value;
	} else if (const bool* flag = std::get_if<bool>(&saved.value)) {
		bool value = false;
		same = settings.FindBool(saved.key, saved.index, &value) == B_OK && value == *flag;
		found << value;
	} else if (const double* factor = std::get_if<double>(&saved.value)) {
		double value = 0;
		same = settings.FindDouble(saved.key, saved.index, &value) == B_OK && value == *factor;
		found << value;
	} else {
		const auto& bytes = std::get<std::vector<uint8>>(saved.value);
		const void* data = nullptr;
		ssize_t size = 0;
		same = settings.FindData(saved.key, B_RGB_COLOR_TYPE, saved.index, &data, &size) == B_OK &&
		       size == static_cast<ssize_t>(bytes.size()) &&
		       std::equal(bytes.begin(), bytes.end(), static_cast<const uint8*>(data));
		for (ssize_t i = 0; i < size; i++)
			found << int32(static_cast<const uint8*>(data)[i]) << ' ';
	}
	if (same)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << saved.key << "[" << saved.index << "] is " << found.str();
}

class ItemCommandFixture : public ItemFixture
{
protected:
	void Send(const BMessage& command)
	{
		BMessage copy(command);
		ASSERT_EQ(BMessenger(Item()).SendMessage(&copy), B_OK);
		Settle();
	}
};

#endif // COMMAND_MESSAGE_H
