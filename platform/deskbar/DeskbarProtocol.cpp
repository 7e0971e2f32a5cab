#include <DeskbarProtocol.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Message.h>

#include <cerrno>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace BPrivate::deskbar_protocol {

namespace {

constexpr size_t kLengthSize = 4;

status_t write_all(int socket, const uint8* data, size_t size)
{
	while (size > 0) {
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

status_t read_all(int socket, uint8* data, size_t size)
{
	while (size > 0) {
		const ssize_t got = recv(socket, data, size, 0);
		if (got < 0 && errno == EINTR)
			continue;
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
	uint8 lengthBytes[kLengthSize];
	status_t status = read_all(socket, lengthBytes, kLengthSize);
	if (status != B_OK)
		return status;

	uint32 length = 0;
	for (size_t i = 0; i < kLengthSize; i++)
		length |= static_cast<uint32>(lengthBytes[i]) << (8 * i);
	if (length == 0 || length > kMaxMessageSize)
		return B_BAD_DATA;

	std::vector<uint8> body(length);
	status = read_all(socket, body.data(), body.size());
	if (status != B_OK)
		return status;

	// Read through a stream bounded by the frame, so a body whose own header
	// claims more than was sent is refused rather than read past.
	BMemoryIO stream(body.data(), body.size());
	status = message->Unflatten(&stream);
	if (status != B_OK)
		return status;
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
