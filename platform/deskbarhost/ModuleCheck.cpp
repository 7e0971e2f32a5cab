#include <ModuleCheck.h>

#include <DescriptorIO.h>
#include <Errors.h>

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
constexpr unsigned char kNativeClass = ELFCLASS64;
#else
constexpr unsigned char kNativeClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kNativeByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kNativeByteOrder = ELFDATA2MSB;
#endif

class ScopedFile
{
public:
	explicit ScopedFile(int descriptor) : mDescriptor(descriptor) {}
	~ScopedFile()
	{
		if (mDescriptor >= 0)
			close(mDescriptor);
	}
	ScopedFile(const ScopedFile&) = delete;
	ScopedFile& operator=(const ScopedFile&) = delete;

	int Get() const { return mDescriptor; }

private:
	int mDescriptor;
};

bool read_exactly(int descriptor, void* data, size_t size, off_t offset)
{
	return lseek(descriptor, offset, SEEK_SET) == offset &&
	       read_fully(descriptor, data, size) == static_cast<ssize_t>(size);
}

// Whether [offset, offset + size) lies inside a file of fileSize bytes.
bool lies_inside(uint64 offset, uint64 size, uint64 fileSize)
{
	return size <= fileSize && offset <= fileSize - size;
}

const char* header_fault(const ElfW(Ehdr) & header, uint64 fileSize)
{
	if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
		return "is not an ELF file";
	if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeByteOrder)
		return "is an ELF file of another class or byte order";
	if (header.e_type != ET_DYN)
		return "is not a shared object";
	if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
		return "has no usable program headers";
	if (!lies_inside(header.e_phoff, uint64(header.e_phnum) * sizeof(ElfW(Phdr)), fileSize))
		return "is cut short: its program headers lie past its end";
	return nullptr;
}

} // namespace

status_t check_loadable_module(const std::string& path, std::string* error)
{
	const ScopedFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (file.Get() < 0) {
		const bool missing = errno == ENOENT || errno == ENOTDIR;
		*error = missing ? "no item module " + path : path + ": " + std::strerror(errno);
		return missing ? static_cast<status_t>(B_ENTRY_NOT_FOUND) : B_ERROR;
	}
	struct stat info;
	if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
		*error = path + " is not a regular file";
		return B_ERROR;
	}
	const uint64 fileSize = static_cast<uint64>(info.st_size);

	ElfW(Ehdr) header;
	if (fileSize < sizeof(header) || !read_exactly(file.Get(), &header, sizeof(header), 0)) {
		*error = path + " is too short for a shared object";
		return B_ERROR;
	}
	if (const char* fault = header_fault(header, fileSize)) {
		*error = path + " " + fault;
		return B_ERROR;
	}
	std::vector<ElfW(Phdr)> segments(header.e_phnum);
	if (!read_exactly(file.Get(), segments.data(), segments.size() * sizeof(ElfW(Phdr)),
	                  static_cast<off_t>(header.e_phoff))) {
		*error = path + " cannot be read";
		return B_ERROR;
	}
	for (const ElfW(Phdr) & segment : segments) {
		if (!lies_inside(segment.p_offset, segment.p_filesz, fileSize)) {
			*error = path + " is cut short: a segment lies past its end";
			return B_ERROR;
		}
	}
	return B_OK;
}

} // namespace BPrivate
