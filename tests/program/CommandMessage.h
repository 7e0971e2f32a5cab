// Commands as the item's menus send them, and a fixture that posts them to
// the item of the in-process host:
//
//	Send(Command('tmpw', {{"SensorIndex", 1}, {"TempWarnLevel", 45}}));
#ifndef COMMAND_MESSAGE_H
#define COMMAND_MESSAGE_H

#include <Message.h>
#include <Messenger.h>
#include <TypeConstants.h>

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
