/*
 * Opens a path once and puts the open file through its checks in order: kind of file, ELF header,
 * fit with this machine, segments, then build stamp. The ELF reader pulls its bytes through a
 * small positioned-read wrapper around that one descriptor. The first check to fail supplies the
 * error text and the later ones do not run, since they rely on what it would have established. The
 * helpers return bare phrases such as "is not a shared object", and the path is put in front at
 * the end.
 */
#include <ModuleCheck.h>

#include <CalidraBuildStamp.h>

#include <DataIO.h>
#include <ElfReader.h>
#include <Errors.h>
#include <FileDescriptor.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

#if __SIZEOF_POINTER__ == 8
constexpr uint8 kNativeClass = ElfReader::kClass64;
#else
constexpr uint8 kNativeClass = ElfReader::kClass32;
#endif
constexpr bool kNativeBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
constexpr char kBuildStampOwner[] = "Calidra";
constexpr uint32 kBuildStampType = 1;

// The module as the ELF reader reads it: positioned reads of a descriptor
// already checked to be a regular file of size bytes.
class ModuleFile : public BPositionIO
{
public:
	ModuleFile(int descriptor, off_t size) : mDescriptor(descriptor), mSize(size) {}

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
	{
		return pread(mDescriptor, buffer, size, position);
	}
	ssize_t WriteAt(off_t, const void*, size_t) override { return B_NOT_ALLOWED; }
	// Each read carries its own position and pread leaves the descriptor's offset alone, so there
	// is no current position to move or report.
	off_t Seek(off_t, uint32) override { return B_NOT_ALLOWED; }
	off_t Position() const override { return 0; }
	status_t GetSize(off_t* size) const override
	{
		*size = mSize;
		return B_OK;
	}

private:
	// Borrowed: nothing here closes it, so the caller's FileDescriptor has to outlive this object.
	int mDescriptor;
	off_t mSize;
};

// What the dynamic loader of this machine needs of the headers, beyond
// their lying inside the file.
const char* native_fault(const ElfReader& elf)
{
	if (elf.Class() != kNativeClass || elf.IsBigEndian() != kNativeBigEndian)
		return "is an ELF file of another class or byte order";
	if (elf.Type() != ET_DYN)
		return "is not a shared object";
	// ElfW(Phdr) is the header struct of this build's pointer width, 56 bytes on 64-bit and 32 on
	// 32-bit; a table with any other stride would be misread by code that steps through it as an
	// array of that struct.
	if (elf.ProgramCount() == 0 || elf.ProgramEntrySize() != sizeof(ElfW(Phdr)))
		return "has no usable program headers";
	return nullptr;
}

// Whether the module was built against this very platform (see
// BuildStamp.cpp): empty when it was, else why not.
std::string stamp_fault(ElfReader& elf, const std::vector<ElfReader::Segment>& segments)
{
	std::string stamp;
	const status_t status = elf.ReadNote(segments, kBuildStampOwner, kBuildStampType, &stamp);
	// A missing note is told apart from one that could not be read, for which the reader's own
	// fault text is passed on.
	if (status == B_NAME_NOT_FOUND)
		return std::string("carries no build stamp; this host is ") + CALIDRA_BUILD_STAMP;
	if (status != B_OK)
		return elf.Fault();
	if (stamp != CALIDRA_BUILD_STAMP)
		return "was built by " + stamp + "; this host is " + CALIDRA_BUILD_STAMP;
	return std::string();
}

} // namespace

status_t check_loadable_module(const std::string& path, std::string* error)
{
	const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (!file.IsValid()) {
		// ENOTDIR counts as missing too: in "/a/file/x.so" with a plain file at /a/file, there can
		// be no such module.
		const bool missing = errno == ENOENT || errno == ENOTDIR;
		*error = missing ? "no item module " + path : path + ": " + std::strerror(errno);
		return missing ? static_cast<status_t>(B_ENTRY_NOT_FOUND) : B_ERROR;
	}
	struct stat info;
	// Asks the descriptor, not the path, so the file checked here is the one read below even if
	// the path is replaced meanwhile.
	if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
		*error = path + " is not a regular file";
		return B_ERROR;
	}

	ModuleFile module(file.Get(), info.st_size);
	ElfReader elf(&module);
	std::vector<ElfReader::Segment> segments;
	std::string fault;
	// The order matters: stamp_fault searches the segments that ReadSegments fills in, and an
	// empty fault at the end means every step passed.
	if (elf.InitCheck() != B_OK)
		fault = elf.Fault();
	else if (const char* nativeFault = native_fault(elf))
		fault = nativeFault;
	else if (elf.ReadSegments(&segments) != B_OK)
		fault = elf.Fault();
	else
		fault = stamp_fault(elf, segments);
	if (!fault.empty()) {
		*error = path + " " + fault;
		return B_ERROR;
	}
	return B_OK;
}

} // namespace BPrivate
