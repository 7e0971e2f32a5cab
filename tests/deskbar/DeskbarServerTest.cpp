#include "DeskbarTestFixture.h"

#include <AppDefs.h>
#include <BEntry.h>
#include <DeskbarClient.h>
#include <DeskbarProtocol.h>
#include <DeskbarServer.h>
#include <Message.h>
#include <SocketDirectory.h>

#include <thread>

#include <sys/socket.h>

using namespace BPrivate;
using namespace BPrivate::deskbar_protocol;

namespace {

status_t error_of(const BMessage& reply)
{
	int32 error = B_OK;
	EXPECT_EQ(reply.what, static_cast<uint32>(B_REPLY));
	EXPECT_EQ(reply.FindInt32(kErrorField, &error), B_OK);
	return error;
}

class DeskbarServerTest : public DeskbarTestFixture
{
protected:
	void SetUp() override
	{
		DeskbarTestFixture::SetUp();
		BPrivate::DeskbarHostOptions options = Options();
		options.rememberItems = false;
		ASSERT_EQ(host.Start(options), B_OK);
	}

	BMessage Ask(const BMessage& request) { return mServer.Answer(request); }

	DeskbarServer mServer{host};
};

int32 int32_of(const BMessage& message, const char* name, int32 fallback)
{
	int32 value = fallback;
	return message.FindInt32(name, &value) == B_OK ? value : fallback;
}

bool bool_of(const BMessage& message, const char* name, bool fallback)
{
	bool value = fallback;
	return message.FindBool(name, &value) == B_OK ? value : fallback;
}

BMessage with_string(uint32 what, const char* name, const char* value)
{
	BMessage message(what);
	message.AddString(name, value);
	return message;
}

BMessage with_int32(uint32 what, const char* name, int32 value)
{
	BMessage message(what);
	message.AddInt32(name, value);
	return message;
}

} // namespace

TEST_F(DeskbarServerTest, BadRequestsGetAnErrorReply)
{
	// A ref this process cannot resolve, with a path that names another file.
	const entry_ref unknown(-5, 12345, "deskbar_test_app");
	BMessage misleadingPath(kAddItem);
	misleadingPath.AddRef(kAddOnField, &unknown);
	misleadingPath.AddString(kPathField, DESKBAR_TEST_APP);
	BMessage expandOfTheWrongType = with_int32(kSetLocation, kLocationField, B_DESKBAR_TOP);
	expandOfTheWrongType.AddInt32(kExpandField, 1);
	const struct
	{
		const char* what;
		BMessage request;
		status_t expected;
	} kCases[] = {
	    {"an unknown request", BMessage('zzzz'), B_UNSUPPORTED},
	    {"a location past the last", with_int32(kSetLocation, kLocationField, 6), B_BAD_VALUE},
	    {"a negative location", with_int32(kSetLocation, kLocationField, -1), B_BAD_VALUE},
	    {"no location", BMessage(kSetLocation), B_BAD_VALUE},
	    {"a location as a string", with_string(kSetLocation, kLocationField, "top"), B_BAD_VALUE},
	    {"an expand flag that is no bool", expandOfTheWrongType, B_BAD_VALUE},
	    {"a removal without a name", BMessage(kRemoveItem), B_BAD_VALUE},
	    {"a removal of no item", with_string(kRemoveItem, kNameField, "Nothing"), B_NAME_NOT_FOUND},
	    {"an addition without a ref", BMessage(kAddItem), B_BAD_VALUE},
	    {"a path that is not the ref's file", misleadingPath, B_ENTRY_NOT_FOUND},
	    {"a question without a name", BMessage(kHasItem), B_BAD_VALUE},
	};
	for (const auto& bad : kCases) {
		SCOPED_TRACE(bad.what);
		EXPECT_EQ(error_of(Ask(bad.request)), bad.expected);
	}
	EXPECT_EQ(host.Location(nullptr), B_DESKBAR_RIGHT_TOP);
}

TEST_F(DeskbarServerTest, LocationAndFrameAnswerWhatTheHostDoes)
{
	BMessage move = with_int32(kSetLocation, kLocationField, B_DESKBAR_LEFT_BOTTOM);
	move.AddBool(kExpandField, true);
	ASSERT_EQ(error_of(Ask(move)), B_OK);

	const BMessage location = Ask(BMessage(kGetLocation));
	EXPECT_EQ(int32_of(location, kLocationField, -1), B_DESKBAR_LEFT_BOTTOM);
	// Only the upper corners keep the tray expanded.
	EXPECT_FALSE(bool_of(location, kExpandedField, true));

	BRect frame;
	ASSERT_EQ(Ask(BMessage(kGetFrame)).FindRect(kFrameField, &frame), B_OK);
	EXPECT_EQ(frame, host.Frame());
	EXPECT_EQ(frame.bottom, 767);
	EXPECT_EQ(frame.left, 0);
}

TEST_F(DeskbarServerTest, AnItemIsAddedByRefAskedForAndRemovedByName)
{
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(DESKBAR_TEST_APP, &ref), B_OK);
	BMessage add(kAddItem);
	add.AddRef(kAddOnField, &ref);
	const BMessage added = Ask(add);
	ASSERT_EQ(error_of(added), B_OK);
	EXPECT_GT(int32_of(added, kIdField, -1), 0);
	EXPECT_EQ(error_of(Ask(add)), B_ERROR);

	const BMessage ask = with_string(kHasItem, kNameField, kTestItemName);
	EXPECT_TRUE(bool_of(Ask(ask), kExistsField, false));
	EXPECT_EQ(error_of(Ask(with_string(kRemoveItem, kNameField, kTestItemName))), B_OK);
	EXPECT_FALSE(bool_of(Ask(ask), kExistsField, true));
}

TEST_F(DeskbarServerTest, AMalformedRequestIsAnsweredAndTheNextConnectionServed)
{
	const auto serve = [this](const std::vector<uint8>& bytes, BMessage* reply) {
		int ends[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
		std::thread serving([&] { mServer.ServeConnection(ends[1]); });
		ASSERT_EQ(write(ends[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
		shutdown(ends[0], SHUT_WR);
		EXPECT_EQ(read_message(ends[0], reply), B_OK);
		serving.join();
		close(ends[0]);
		close(ends[1]);
	};

	BMessage reply;
	serve({8, 0, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'm', 's'}, &reply);
	EXPECT_NE(error_of(reply), B_OK);

	const BMessage request(kGetLocation);
	std::vector<uint8> frame(4 + static_cast<size_t>(request.FlattenedSize()));
	frame[0] = static_cast<uint8>(frame.size() - 4);
	ASSERT_EQ(request.Flatten(reinterpret_cast<char*>(frame.data() + 4), frame.size() - 4), B_OK);
	serve(frame, &reply);
	EXPECT_EQ(error_of(reply), B_OK);
	EXPECT_EQ(int32_of(reply, kLocationField, -1), B_DESKBAR_RIGHT_TOP);
}

TEST_F(DeskbarTestFixture, TheHostAnswersOnItsSocketUntilItStops)
{
	BPrivate::DeskbarHostOptions options = Options();
	options.rememberItems = false;
	options.serveSocket = true;
	ASSERT_EQ(host.Start(options), B_OK);

	BMessage reply;
	ASSERT_EQ(DeskbarClient::Request(BMessage(kGetLocation), &reply, false), B_OK);
	EXPECT_EQ(int32_of(reply, kLocationField, -1), B_DESKBAR_RIGHT_TOP);

	std::string path;
	ASSERT_EQ(find_socket_path(&path, false), B_OK);
	EXPECT_EQ(path, Directory() + "/run/deskbar/socket");
	DeskbarServer second(host);
	EXPECT_EQ(second.Start(path), B_BUSY);

	host.Stop();
	EXPECT_FALSE(DeskbarClient::HostAnswers());
	EXPECT_EQ(DeskbarClient::Request(BMessage(kGetLocation), &reply, false), B_ERROR);
}
