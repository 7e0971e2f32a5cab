/*
 * Sends and receives length-prefixed messages over a socket, checks which user is at the other
 * end, and builds error replies. A write puts the length and the flattened body into one buffer
 * and loops until all of it is sent. A read takes the length, checks it, then reads that many
 * bytes, waiting before each recv for data, the deadline or the wake descriptor.
 */
#include <DeskbarProtocol.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Message.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace BPrivate::deskbar_protocol {

namespace {

constexpr size_t kLengthSize = 4;

status_t write_all(int socket, const uint8* data, size_t size)
{
	while (size > 0) {
		// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
		// error result here instead of a SIGPIPE, which by default ends the process.
		const ssize_t written = send(socket, data, size, MSG_NOSIGNAL);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return B_IO_ERROR;
		data += written;
		size -= static_cast<size_t>(written);
	}
	return B_OK;
}

// Milliseconds for poll until deadline; -1 (for ever) for the farthest one.
int poll_timeout(Deadline deadline)
{
	if (deadline == Deadline::max())
		return -1;
	// Rounded up, since 0.4 ms cut down to 0 would make wait_readable spin until the deadline. A
	// deadline already past gives 0, so poll still looks once.
	const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
	return static_cast<int>(std::clamp<int64>(left.count(), 0, INT_MAX));
}

// Waits for the socket to be readable; B_TIMED_OUT past the deadline,
// B_CANCELED once wake is readable.
status_t wait_readable(int socket, Deadline deadline, int wake)
{
	// poll skips a negative descriptor and leaves its revents at 0, so a wake of -1 never cancels.
	pollfd watched[] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
	while (true) {
		const int ready = poll(watched, std::size(watched), poll_timeout(deadline));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready < 0)
			return B_IO_ERROR;
		// Tested before the socket, so a peer that keeps sending cannot hold off a cancel.
		if (watched[1].revents != 0)
			return B_CANCELED;
		if (watched[0].revents != 0)
			return B_OK;
		if (Clock::now() >= deadline)
			return B_TIMED_OUT;
	}
}

status_t read_all(int socket, uint8* data, size_t size, Deadline deadline, int wake)
{
	while (size > 0) {
		const status_t status = wait_readable(socket, deadline, wake);
		if (status != B_OK)
			return status;
		const ssize_t got = recv(socket, data, size, 0);
		if (got < 0 && errno == EINTR)
			continue;
		// 0 means the peer closed before the expected bytes had all come.
		if (got <= 0)
			return B_IO_ERROR;
		data += got;
		size -= static_cast<size_t>(got);
	}
	return B_OK;
}

} // namespace

status_t write_message(int socket, const BMessage& message)
{
	const ssize_t size = message.FlattenedSize();
	if (size <= 0 || static_cast<uint64>(size) > kMaxMessageSize)
		return B_BAD_DATA;

	std::vector<uint8> frame(kLengthSize + static_cast<size_t>(size));
	// Lowest byte first: a size of 300 becomes 44, 1, 0, 0.
	for (size_t i = 0; i < kLengthSize; i++)
		frame[i] = static_cast<uint8>(static_cast<uint32>(size) >> (8 * i));
	const status_t status =
	    message.Flatten(reinterpret_cast<char*>(frame.data() + kLengthSize), size);
	if (status != B_OK)
		return status;
	return write_all(socket, frame.data(), frame.size());
}

status_t read_message(int socket, BMessage* message)
{
	return read_message(socket, message, Deadline::max(), -1);
}

status_t read_message(int socket, BMessage* message, Deadline deadline, int wake)
{
	uint8 lengthBytes[kLengthSize];
	status_t status = read_all(socket, lengthBytes, kLengthSize, deadline, wake);
	if (status != B_OK)
		return status;

	uint32 length = 0;
	for (size_t i = 0; i < kLengthSize; i++)
		length |= static_cast<uint32>(lengthBytes[i]) << (8 * i);
	// Checked before the buffer is made, so the peer's number cannot cause a larger allocation
	// than the limit.
	if (length == 0 || length > kMaxMessageSize)
		return B_BAD_DATA;

	std::vector<uint8> body(length);
	status = read_all(socket, body.data(), body.size(), deadline, wake);
	if (status != B_OK)
		return status;

	// Read through a stream bounded by the frame, so a body whose own header
	// claims more than was sent is refused rather than read past.
	BMemoryIO stream(body.data(), body.size());
	status = message->Unflatten(&stream);
	if (status != B_OK)
		return status;
	// Bytes left after the message make the frame malformed. Unflatten has already filled the
	// message by then, so it is emptied.
	if (stream.Position() != static_cast<off_t>(body.size())) {
		message->MakeEmpty();
		return B_BAD_DATA;
	}
	return B_OK;
}

status_t check_peer_uid(int socket, uid_t uid)
{
	ucred credentials = {};
	socklen_t size = sizeof(credentials);
	if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
	    size != sizeof(credentials))
		return B_ERROR;
	return credentials.uid == uid ? B_OK : B_NOT_ALLOWED;
}

BMessage make_reply(status_t error)
{
	BMessage reply(B_REPLY);
	reply.AddInt32(kErrorField, error);
	return reply;
}

} // namespace BPrivate::deskbar_protocol
