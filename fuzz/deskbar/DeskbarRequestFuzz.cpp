// The bytes a client sends the Deskbar host over its socket: length-framed
// flattened requests, answered in turn by the host's server on one end of a
// socket pair. Whatever arrives, the server never crashes or reads past a
// frame, answers every whole request with one B_REPLY carrying an "error",
// answers a frame it cannot read with an error and then ends the
// connection, and calls its service only with arguments it has checked.
#include "InMemoryDeskbar.h"

#include <AppDefs.h>
#include <DataIO.h>
#include <DeskbarProtocol.h>
#include <DeskbarServer.h>
#include <Message.h>

#include <cerrno>
#include <span>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace protocol = BPrivate::deskbar_protocol;

namespace {

constexpr size_t kLengthSize = 4;
// The whole input is written before the server reads any of it, so it must
// fit the socket's buffer.
constexpr size_t kMaxInputSize = 32 << 10;

void check(bool condition)
{
	if (!condition)
		abort();
}

uint32 read_length(std::span<const uint8> bytes)
{
	uint32 length = 0;
	for (size_t i = 0; i < kLengthSize; i++)
		length |= static_cast<uint32>(bytes[i]) << (8 * i);
	return length;
}

struct ExpectedReplies
{
	size_t count = 0;
	// Whether the last reply answers a frame that could not be read.
	bool endsWithRefusal = false;
};

// The replies the framing calls for: one per whole request, one for the
// first frame that is not a request, none for a frame cut short.
ExpectedReplies expected_replies(std::span<const uint8> input)
{
	ExpectedReplies expected;
	while (input.size() >= kLengthSize) {
		const uint32 length = read_length(input);
		input = input.subspan(kLengthSize);
		if (length == 0 || length > protocol::kMaxMessageSize) {
			expected.count++;
			expected.endsWithRefusal = true;
			return expected;
		}
		if (input.size() < length)
			return expected;
		BMemoryIO body(input.data(), length);
		BMessage request;
		expected.count++;
		if (request.Unflatten(&body) != B_OK || body.Position() != static_cast<off_t>(length)) {
			expected.endsWithRefusal = true;
			return expected;
		}
		input = input.subspan(length);
	}
	return expected;
}

std::vector<uint8> read_until_closed(int socket)
{
	std::vector<uint8> bytes;
	uint8 buffer[4096];
	while (true) {
		const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return bytes;
		bytes.insert(bytes.end(), buffer, buffer + got);
	}
}

void write_all(int socket, const uint8_t* data, size_t size)
{
	while (size > 0) {
		const ssize_t written = send(socket, data, size, MSG_NOSIGNAL);
		if (written < 0 && errno == EINTR)
			continue;
		check(written > 0);
		data += written;
		size -= static_cast<size_t>(written);
	}
}

void check_replies(std::span<const uint8> stream, const ExpectedReplies& expected)
{
	size_t count = 0;
	status_t error = B_OK;
	while (!stream.empty()) {
		check(stream.size() >= kLengthSize);
		const uint32 length = read_length(stream);
		stream = stream.subspan(kLengthSize);
		check(length > 0 && length <= stream.size());
		BMemoryIO body(stream.data(), length);
		BMessage reply;
		check(reply.Unflatten(&body) == B_OK && reply.what == B_REPLY &&
		      reply.FindInt32(protocol::kErrorField, &error) == B_OK);
		stream = stream.subspan(length);
		count++;
	}
	check(count == expected.count);
	if (expected.endsWithRefusal)
		check(error != B_OK);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > kMaxInputSize)
		return 0;
	int ends[2];
	check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
	const int client = ends[0];
	const int host = ends[1];
	write_all(client, data, size);
	check(shutdown(client, SHUT_WR) == 0);

	// Replies are drained while the server writes them, so a long run of
	// small requests cannot fill the socket and stall it.
	std::vector<uint8> replies;
	std::thread reader([&] { replies = read_until_closed(client); });
	InMemoryDeskbar service;
	BPrivate::DeskbarServer server(service);
	server.ServeConnection(host);
	close(host);
	reader.join();
	close(client);

	check_replies(replies, expected_replies({data, size}));
	return 0;
}
