// Internal to the platform: the one owner of an open file descriptor. It
// closes the descriptor once, when it goes or is reset, so no path through
// the code that opened it can leak it or close it twice.
#ifndef _FILE_DESCRIPTOR_H
#define _FILE_DESCRIPTOR_H

namespace BPrivate {

class FileDescriptor
{
public:
	FileDescriptor() = default;
	// Takes a descriptor as open(), socket() and the like return it: a
	// negative one owns nothing.
	explicit FileDescriptor(int descriptor) : mDescriptor(descriptor < 0 ? -1 : descriptor) {}
	~FileDescriptor() { Reset(); }

	FileDescriptor(FileDescriptor&& other) noexcept : mDescriptor(other.Release()) {}
	FileDescriptor& operator=(FileDescriptor&& other) noexcept
	{
		if (this != &other)
			Reset(other.Release());
		return *this;
	}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int Get() const { return mDescriptor; }
	bool IsValid() const { return mDescriptor >= 0; }

	// Gives the descriptor up without closing it; the caller owns it.
	int Release();
	// Closes what is owned and takes descriptor in its place. The result of
	// the close, 0 when nothing was open: a write's last error can come only
	// there.
	int Reset(int descriptor = -1);

private:
	int mDescriptor = -1;
};

} // namespace BPrivate

#endif // _FILE_DESCRIPTOR_H
