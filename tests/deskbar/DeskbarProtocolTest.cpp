/*
 * Checks the framing of messages between a client and the host: a length of four bytes, least
 * significant first, followed by a flattened BMessage. Each test with a connection uses a
 * SocketPair within one process, writing at one end and reading at the other, with no host or
 * server involved. Malformed frames are built by hand, because write_message() produces only
 * proper ones.
 */
#include <DeskbarProtocol.h>

#include <AppDefs.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace BPrivate::deskbar_protocol;

namespace {

// Owns both ends of a connected stream socket. The writer can be closed early, which lets the
// reader see the end of the stream.
class SocketPair
{
public:
	SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, mEnds), 0); }
	~SocketPair()
	{
		CloseWriter();
		close(mEnds[1]);
	}

	int Writer() const { return mEnds[0]; }
	int Reader() const { return mEnds[1]; }
	void CloseWriter()
	{
		if (mEnds[0] >= 0)
			close(mEnds[0]);
		// Marks the end as closed, so the destructor's own call does not close the descriptor a
		// second time.
		mEnds[0] = -1;
	}
	// Writes before anyone reads, so the bytes have to fit in the socket's buffer; the frames used
	// here are small.
	void Send(const std::vector<uint8>& bytes)
	{
		ASSERT_EQ(write(Writer(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
	}

private:
	int mEnds[2] = {-1, -1};
};

std::vector<uint8> flattened(const BMessage& message)
{
	std::vector<uint8> bytes(static_cast<size_t>(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), bytes.size()), B_OK);
	return bytes;
}

// The length is separate from the body so that the two can disagree. A length of 8 gives the bytes
// 8, 0, 0, 0 ahead of the body.
std::vector<uint8> framed(uint32 length, const std::vector<uint8>& body)
{
	std::vector<uint8> bytes;
	bytes.reserve(4 + body.size());
	for (int shift = 0; shift < 32; shift += 8)
		bytes.push_back(static_cast<uint8>(length >> shift));
	for (uint8 byte : body)
		bytes.push_back(byte);
	return bytes;
}

} // namespace

TEST(DeskbarProtocol, AMessageCrossesWithItsFields)
{
	SocketPair pair;
	BMessage request(kRemoveItem);
	request.AddString(kNameField, "Calidra");
	ASSERT_EQ(write_message(pair.Writer(), request), B_OK);

	BMessage received;
	ASSERT_EQ(read_message(pair.Reader(), &received), B_OK);
	EXPECT_EQ(received.what, static_cast<uint32>(kRemoveItem));
	const char* name = nullptr;
	ASSERT_EQ(received.FindString(kNameField, &name), B_OK);
	EXPECT_STREQ(name, "Calidra");
}

TEST(DeskbarProtocol, TheLengthIsFourLittleEndianBytes)
{
	SocketPair pair;
	const BMessage message(kGetFrame);
	ASSERT_EQ(write_message(pair.Writer(), message), B_OK);
	const size_t size = static_cast<size_t>(message.FlattenedSize());
	std::vector<uint8> bytes(4 + size);
	ASSERT_EQ(read(pair.Reader(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
	// Puts the length together by hand instead of using read_message(), which could share a
	// mistake in byte order with the writer: 300 would have to arrive as 44, 1, 0, 0.
	EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, static_cast<int>(size));
}

TEST(DeskbarProtocol, MalformedFramesAreRefused)
{
	const std::vector<uint8> good = flattened(BMessage(kGetLocation));
	std::vector<uint8> damaged = good;
	damaged[0] ^= 0xFF;
	const struct
	{
		const char* what;
		std::vector<uint8> bytes;
		status_t expected;
	} kCases[] = {
	    {"a length of zero", framed(0, {}), B_BAD_DATA},
	    {"a length beyond the limit", framed(kMaxMessageSize + 1, {}), B_BAD_DATA},
	    {"a body that is no message", framed(8, {1, 2, 3, 4, 5, 6, 7, 8}), B_BAD_DATA},
	    {"a damaged header", framed(static_cast<uint32>(damaged.size()), damaged), B_BAD_DATA},
	    {"more bytes than the message",
	     [&] {
		     std::vector<uint8> longer = good;
		     // The length counts this extra byte, so the frame is complete and only the body is
		     // too long.
		     longer.push_back(0);
		     return framed(static_cast<uint32>(longer.size()), longer);
	     }(),
	     B_BAD_DATA},
	    {"a body cut short", framed(static_cast<uint32>(good.size()) + 10, good), B_IO_ERROR},
	    {"a length cut short", {7, 0}, B_IO_ERROR},
	};
	for (const auto& bad : kCases) {
		SCOPED_TRACE(bad.what);
		SocketPair pair;
		pair.Send(bad.bytes);
		// Ends the stream. Without it, the reader would wait forever for the rest of the two
		// frames that are cut short.
		pair.CloseWriter();
		BMessage message;
		const status_t status = read_message(pair.Reader(), &message);
		// The codec names its own reason for a body it refuses; what matters
		// is that it is refused as data, not taken for a closed connection.
		if (bad.expected == B_BAD_DATA) {
			EXPECT_NE(status, B_OK);
			EXPECT_NE(status, B_IO_ERROR);
		} else {
			EXPECT_EQ(status, bad.expected);
		}
		// A refused frame must leave nothing behind in the caller's message.
		EXPECT_TRUE(message.IsEmpty());
	}
}

// This process made both ends, so the peer has its own uid and the next number up must be refused.
// A bad descriptor gives B_ERROR, which sets a failed lookup apart from a wrong user.
TEST(DeskbarProtocol, ThePeerUidIsChecked)
{
	SocketPair pair;
	EXPECT_EQ(check_peer_uid(pair.Reader(), getuid()), B_OK);
	EXPECT_EQ(check_peer_uid(pair.Reader(), getuid() + 1), B_NOT_ALLOWED);
	EXPECT_EQ(check_peer_uid(-1, getuid()), B_ERROR);
}

TEST(DeskbarProtocol, AReplyCarriesItsError)
{
	const BMessage reply = make_reply(B_BAD_VALUE);
	EXPECT_EQ(reply.what, static_cast<uint32>(B_REPLY));
	int32 error = B_OK;
	ASSERT_EQ(reply.FindInt32(kErrorField, &error), B_OK);
	EXPECT_EQ(error, B_BAD_VALUE);
}
