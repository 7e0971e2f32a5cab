// Writes the seed inputs of the Deskbar request fuzz target, each the bytes
// a client would send on one connection:
//
//   deskbar_fuzz_seeds OUTDIR
//
// "every-request" holds one request of each kind and one the host does not
// know; "refused-frame" a request followed by a frame of length 0;
// "cut-short" a frame that claims more bytes than follow. The item to add
// lives in the shared-memory directory: a ref the fuzzer derives from it
// with another directory node makes the host search only that small file
// system, not the whole disk.
#include <DeskbarProtocol.h>
#include <Message.h>
#include <RefDirectory.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace protocol = BPrivate::deskbar_protocol;

namespace {

constexpr char kItemDirectory[] = "/dev/shm";
constexpr char kItemName[] = "calidra-item";
constexpr char kItemPath[] = "/dev/shm/calidra-item";
constexpr uint32 kUnknownRequest = 'what';
constexpr int32 kBottomRight = 5;
// Past the frame's end: the host waits for bytes that never come.
constexpr uint32 kClaimedExtra = 16;

void append_length(std::vector<char>* stream, uint32 length)
{
	for (int i = 0; i < 4; i++)
		stream->push_back(static_cast<char>(length >> (8 * i)));
}

void append_frame(std::vector<char>* stream, const BMessage& request, uint32 extraClaimed = 0)
{
	std::vector<char> body(static_cast<size_t>(request.FlattenedSize()));
	if (request.Flatten(body.data(), static_cast<ssize_t>(body.size())) != B_OK)
		abort();
	append_length(stream, static_cast<uint32>(body.size()) + extraClaimed);
	stream->insert(stream->end(), body.begin(), body.end());
}

BMessage named(uint32 what)
{
	BMessage request(what);
	request.AddString(protocol::kNameField, kItemName);
	return request;
}

bool add_item_request(BMessage* request)
{
	int32 device = 0;
	int64 node = 0;
	if (BPrivate::directory_identity(kItemDirectory, &device, &node) != B_OK)
		return false;
	const entry_ref ref(device, node, kItemName);
	request->what = protocol::kAddItem;
	request->AddRef(protocol::kAddOnField, &ref);
	request->AddString(protocol::kPathField, kItemPath);
	return true;
}

bool write_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: deskbar_fuzz_seeds OUTDIR\n");
		return 2;
	}
	BMessage addItem;
	if (!add_item_request(&addItem)) {
		fprintf(stderr, "deskbar_fuzz_seeds: %s has no identity\n", kItemDirectory);
		return 1;
	}
	BMessage setLocation(protocol::kSetLocation);
	setLocation.AddInt32(protocol::kLocationField, kBottomRight);
	setLocation.AddBool(protocol::kExpandField, true);

	std::vector<char> everyRequest;
	append_frame(&everyRequest, addItem);
	append_frame(&everyRequest, named(protocol::kHasItem));
	append_frame(&everyRequest, setLocation);
	append_frame(&everyRequest, BMessage(protocol::kGetLocation));
	append_frame(&everyRequest, BMessage(protocol::kGetFrame));
	append_frame(&everyRequest, named(protocol::kRemoveItem));
	append_frame(&everyRequest, BMessage(kUnknownRequest));

	std::vector<char> refusedFrame;
	append_frame(&refusedFrame, named(protocol::kHasItem));
	append_length(&refusedFrame, 0);
	append_frame(&refusedFrame, BMessage(protocol::kGetFrame));

	std::vector<char> cutShort;
	append_frame(&cutShort, BMessage(protocol::kGetFrame), kClaimedExtra);

	const std::filesystem::path out = argv[1];
	std::error_code error;
	std::filesystem::create_directories(out, error);
	if (!write_file(out / "every-request", everyRequest) ||
	    !write_file(out / "refused-frame", refusedFrame) ||
	    !write_file(out / "cut-short", cutShort)) {
		fprintf(stderr, "deskbar_fuzz_seeds: cannot write the seeds to %s\n", argv[1]);
		return 1;
	}
	return 0;
}
