/*
 * Checks the server that lets other processes reach the deskbar host, first by its answers and
 * then by its conduct on a real socket. DeskbarServerTest passes messages straight to Answer() or
 * serves one end of a socket pair, so no socket path is involved. DeskbarSocketTest binds servers
 * or bare sockets at mPath and covers the lock, the removal of the socket, slow clients, the time
 * bound and the cap on connections. A frame on the wire is a four-byte length, lowest byte first,
 * followed by the flattened message.
 */
#include "DeskbarTestFixture.h"

#include <AppDefs.h>
#include <BEntry.h>
#include <DeskbarClient.h>
#include <DeskbarProtocol.h>
#include <DeskbarServer.h>
#include <Message.h>
#include <SocketDirectory.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace BPrivate;
using namespace BPrivate::deskbar_protocol;

namespace {

// Reads the status every reply is expected to carry. A reply without the field returns B_OK, but
// the expectation on FindInt32 has already failed the test by then.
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
		StartForgetful();
	}

	BMessage Ask(const BMessage& request) { return mServer.Answer(request); }

	// Refers to the fixture's host, which exists by now because the base class is constructed
	// first. Start() is not called on this server: the tests use Answer() and ServeConnection()
	// directly.
	DeskbarServer mServer{host};
};

// Returns the fallback when the field is missing or of another type. Callers pass a value the
// right answer cannot have, such as -1 for a location, so a missing field fails the comparison.
int32 int32_of(const BMessage& message, const char* name, int32 fallback)
{
	int32 value = fallback;
	return message.FindInt32(name, &value) == B_OK ? value : fallback;
}

// Here the fallback should be the opposite of the expected answer: only then does a missing field
// fail the test.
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
	// The path leads to a good executable, but the ref does not. Adding the item would mean the
	// path was believed over the ref.
	BMessage misleadingPath(kAddItem);
	misleadingPath.AddRef(kAddOnField, &unknown);
	misleadingPath.AddString(kPathField, DESKBAR_TEST_APP);
	// The location itself is valid, so the request must be refused as a whole because of its
	// second field.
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
	// The tray is still where it started, so no refused request was carried out in part, not even
	// the one with a good location and a bad expand flag.
	EXPECT_EQ(host.Location(nullptr), B_DESKBAR_RIGHT_TOP);
}

TEST_F(DeskbarServerTest, LocationAndFrameAnswerWhatTheHostDoes)
{
	BMessage move = with_int32(kSetLocation, kLocationField, B_DESKBAR_LEFT_BOTTOM);
	// Asks for expansion at a lower corner, where the host does not grant it. The move still
	// succeeds, and the reply to kGetLocation tells what really holds.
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

	// The same question is asked before and after the removal, each time with the opposite of the
	// right answer as fallback.
	const BMessage ask = with_string(kHasItem, kNameField, kTestItemName);
	EXPECT_TRUE(bool_of(Ask(ask), kExistsField, false));
	EXPECT_EQ(error_of(Ask(with_string(kRemoveItem, kNameField, kTestItemName))), B_OK);
	EXPECT_FALSE(bool_of(Ask(ask), kExistsField, true));
}

TEST_F(DeskbarServerTest, AMalformedRequestIsAnsweredAndTheNextConnectionServed)
{
	// Sends the bytes and closes the sending half, so the server meets the end of the stream after
	// one request and ServeConnection() can return. The join comes before the closes, because the
	// serving thread uses ends[1] until then.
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
	// The length says 8 and exactly 8 bytes follow, so the frame is complete and the fault lies in
	// its content. The client must still get an error reply.
	serve({8, 0, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'm', 's'}, &reply);
	EXPECT_NE(error_of(reply), B_OK);

	const BMessage request(kGetLocation);
	std::vector<uint8> frame(4 + static_cast<size_t>(request.FlattenedSize()));
	// Sets only the lowest length byte and leaves the other three at zero, so the flattened
	// request must stay below 256 bytes.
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
	// A second server on the same path is turned away even though it is in the same process and
	// works for the same host.
	DeskbarServer second(host);
	EXPECT_EQ(second.Start(path), B_BUSY);

	host.Stop();
	EXPECT_FALSE(DeskbarClient::HostAnswers());
	EXPECT_EQ(DeskbarClient::Request(BMessage(kGetLocation), &reply, false), B_ERROR);
}

namespace {

// A connection to the socket at path, or -1.
int connect_to(const std::string& path)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// Copies the closing zero too, so path must be shorter than sun_path.
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
		close(connection);
		return -1;
	}
	return connection;
}

// Whether the server ended the connection within a generous bound; a test
// that fails waits no longer than that.
bool closed_by_server(int connection)
{
	constexpr int kPatienceMs = 10000;
	pollfd watched = {connection, POLLIN, 0};
	char byte = 0;
	if (poll(&watched, 1, kPatienceMs) != 1)
		return false;
	// A server that closes with bytes of ours still unread resets the
	// connection rather than ending it.
	const ssize_t received = recv(connection, &byte, 1, MSG_DONTWAIT);
	// Zero bytes means an orderly end. A byte that arrives means the server is still talking, and
	// counts as not closed, as does running out of patience above.
	return received == 0 || (received < 0 && errno == ECONNRESET);
}

// A request's frame: its length, then the flattened message.
std::vector<char> frame_of(const BMessage& request)
{
	std::vector<char> frame(4 + static_cast<size_t>(request.FlattenedSize()));
	// As only the lowest length byte is set, this suits requests that flatten to fewer than 256
	// bytes.
	frame[0] = static_cast<char>(frame.size() - 4);
	EXPECT_EQ(request.Flatten(frame.data() + 4, frame.size() - 4), B_OK);
	return frame;
}

class DeskbarSocketTest : public DeskbarTestFixture
{
protected:
	void SetUp() override
	{
		DeskbarTestFixture::SetUp();
		// A fatal failure inside StartForgetful() returns only from that function; the wrapper
		// makes SetUp() stop as well.
		ASSERT_NO_FATAL_FAILURE(StartForgetful());
		ASSERT_EQ(find_socket_path(&mPath, true), B_OK);
	}

	// Where the host's socket belongs. It is free when a test begins, and each test binds its own
	// server or socket there.
	std::string mPath;
};

} // namespace

TEST_F(DeskbarSocketTest, WhoeverHoldsTheLockServesTheSocket)
{
	// A stale socket nobody answers on, and a lock another host holds.
	const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, mPath.c_str(), mPath.size() + 1);
	ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
	close(stale);
	const int lock = open((mPath + DeskbarServer::kLockSuffix).c_str(), O_RDWR | O_CREAT, 0600);
	// flock() locks belong to the open file, not to the process, so this descriptor shuts out the
	// server's own attempt just as another host would.
	ASSERT_EQ(flock(lock, LOCK_EX), 0);

	DeskbarServer server(host);
	EXPECT_EQ(server.Start(mPath), B_BUSY);
	struct stat info;
	EXPECT_EQ(lstat(mPath.c_str(), &info), 0) << "the other host's socket was removed";

	// Closing the only descriptor releases the lock. The stale socket file is still there and
	// would make a plain bind() fail, so the server has to clear it away, which it may do only as
	// holder of the lock.
	close(lock);
	EXPECT_EQ(server.Start(mPath), B_OK);
}

TEST_F(DeskbarSocketTest, AServerRemovesOnlyTheSocketItBound)
{
	DeskbarServer server(host);
	ASSERT_EQ(server.Start(mPath), B_OK);
	// Someone put another socket in its place.
	ASSERT_EQ(unlink(mPath.c_str()), 0);
	const int other = socket(AF_UNIX, SOCK_STREAM, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, mPath.c_str(), mPath.size() + 1);
	ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

	// The path is the same but the socket behind it is not, so the server must recognise its own
	// socket and cannot go by the name alone.
	server.Stop();
	struct stat info;
	EXPECT_EQ(lstat(mPath.c_str(), &info), 0);
	close(other);
}

TEST_F(DeskbarSocketTest, ASlowClientNeverHoldsUpAnother)
{
	DeskbarServer server(host);
	ASSERT_EQ(server.Start(mPath), B_OK);

	// A byte now and then, of a request that never ends.
	const int slow = connect_to(mPath);
	ASSERT_GE(slow, 0);
	std::atomic<bool> answered = false;
	std::atomic<bool> gaveUp = false;
	std::thread trickle([&] {
		constexpr int kMaxBytes = 500;
		// As a length this reads 65536, far more than is ever sent. After the four header bytes
		// the loop repeats the last one, so the server keeps waiting for the rest.
		const char header[4] = {0, 0, 1, 0};
		for (int sent = 0; !answered && sent < kMaxBytes; sent++) {
			if (send(slow, &header[std::min(sent, 3)], 1, MSG_NOSIGNAL) != 1)
				return;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		// True only if all 500 bytes, about 10 seconds' worth, went out before the other client
		// had its reply. That would mean the reply came because the slow client stopped.
		gaveUp = !answered;
	});

	const int other = connect_to(mPath);
	ASSERT_GE(other, 0);
	ASSERT_EQ(write_message(other, BMessage(kGetLocation)), B_OK);
	BMessage reply;
	EXPECT_EQ(read_message(other, &reply), B_OK);
	answered = true;
	trickle.join();
	EXPECT_FALSE(gaveUp) << "the reply waited for the slow client to give up";
	EXPECT_EQ(int32_of(reply, kLocationField, -1), B_DESKBAR_RIGHT_TOP);
	close(other);
	close(slow);
}

TEST_F(DeskbarSocketTest, ARequestMustComeWholeWithinTheBound)
{
	// In microseconds: 200 ms, or about four bytes at the pace below.
	constexpr bigtime_t kBound = 200000;
	DeskbarServer server(host, kBound);
	ASSERT_EQ(server.Start(mPath), B_OK);

	// The whole request, a byte every 50 ms: far longer than the bound,
	// though no single wait is.
	const int slow = connect_to(mPath);
	ASSERT_GE(slow, 0);
	const std::vector<char> frame = frame_of(BMessage(kGetLocation));
	size_t sent = 0;
	// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
	// would end the test program. The loop then stops early, and sent stays below the frame's
	// size.
	while (sent < frame.size() && send(slow, &frame[sent], 1, MSG_NOSIGNAL) == 1) {
		sent++;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_LT(sent, frame.size()) << "the server waited for the whole slow request";
	EXPECT_TRUE(closed_by_server(slow));
	close(slow);
}

TEST_F(DeskbarSocketTest, AtTheCapTheOldestIdleConnectionMakesWay)
{
	// 60 seconds, so that within the test a connection closes because of the cap and not because
	// its time ran out.
	constexpr bigtime_t kLongBound = 60000000;
	DeskbarServer server(host, kLongBound);
	ASSERT_EQ(server.Start(mPath), B_OK);

	std::vector<int> idle;
	for (int32 index = 0; index < DeskbarServer::kMaxConnections; index++)
		idle.push_back(connect_to(mPath));
	// One of them asked once: it is idle again, but not the oldest.
	ASSERT_EQ(write_message(idle[1], BMessage(kGetLocation)), B_OK);
	BMessage first;
	ASSERT_EQ(read_message(idle[1], &first), B_OK);

	const int extra = connect_to(mPath);
	ASSERT_GE(extra, 0);
	ASSERT_EQ(write_message(extra, BMessage(kGetLocation)), B_OK);
	BMessage reply;
	EXPECT_EQ(read_message(extra, &reply), B_OK);
	EXPECT_EQ(int32_of(reply, kLocationField, -1), B_DESKBAR_RIGHT_TOP);
	EXPECT_TRUE(closed_by_server(idle[0])) << "the oldest idle connection stayed";
	for (size_t index = 1; index < idle.size(); index++) {
		SCOPED_TRACE(index);
		pollfd watched = {idle[index], POLLIN, 0};
		// A poll that does not wait returns 0 only if there is neither data nor a hang-up. This
		// holds for idle[1] as well, because its reply was read above.
		EXPECT_EQ(poll(&watched, 1, 0), 0) << "a newer connection was closed";
	}
	for (const int connection : idle)
		close(connection);
	close(extra);
}

TEST_F(DeskbarSocketTest, AClientAsksOnceMoreWhenItsConnectionIsClosedUnanswered)
{
	// A host at its cap closing this client's first connection to make way,
	// then answering the second.
	const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, mPath.c_str(), mPath.size() + 1);
	ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
	// Listening starts before the thread and the request, so the client's connections queue up
	// even if accept() has not been reached yet.
	ASSERT_EQ(listen(listening, 2), 0);
	std::thread fakeHost([listening] {
		close(accept(listening, nullptr, nullptr));
		const int second = accept(listening, nullptr, nullptr);
		BMessage request;
		if (read_message(second, &request) == B_OK)
			(void)write_message(second, make_reply(B_OK));
		close(second);
	});

	BMessage reply;
	EXPECT_EQ(DeskbarClient::Request(BMessage(kGetLocation), &reply, false), B_OK);
	fakeHost.join();
	close(listening);
	unlink(mPath.c_str());
}
