// entry_ref names a file by its directory and leaf name, independently of
// any path: the device and the directory's node identify the directory,
// name is the leaf, owned by the ref (null when the ref names nothing).
// Including this header also declares BEntry, as on the original platform.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <cstring>
#include <new>
#include <utility>

#include <SupportDefs.h>

struct entry_ref
{
	entry_ref() : device(-1), directory(-1), name(nullptr) {}

	entry_ref(int32 dev, int64 dir, const char* leafName)
	    : device(dev), directory(dir), name(nullptr)
	{
		set_name(leafName);
	}

	entry_ref(const entry_ref& other)
	    : device(other.device), directory(other.directory), name(nullptr)
	{
		set_name(other.name);
	}

	entry_ref(entry_ref&& other) noexcept
	    : device(other.device), directory(other.directory), name(std::exchange(other.name, nullptr))
	{
	}

	~entry_ref() { delete[] name; }

	entry_ref& operator=(const entry_ref& other)
	{
		if (this != &other) {
			device = other.device;
			directory = other.directory;
			set_name(other.name);
		}
		return *this;
	}

	entry_ref& operator=(entry_ref&& other) noexcept
	{
		if (this != &other) {
			device = other.device;
			directory = other.directory;
			delete[] name;
			name = std::exchange(other.name, nullptr);
		}
		return *this;
	}

	// Copies newName; null clears the name.
	status_t set_name(const char* newName)
	{
		char* copy = nullptr;
		if (newName != nullptr) {
			const size_t length = std::strlen(newName) + 1;
			copy = new (std::nothrow) char[length];
			if (copy == nullptr)
				return B_NO_MEMORY;
			std::memcpy(copy, newName, length);
		}
		delete[] name;
		name = copy;
		return B_OK;
	}

	bool operator==(const entry_ref& other) const
	{
		if (device != other.device || directory != other.directory)
			return false;
		if (name == nullptr || other.name == nullptr)
			return name == other.name;
		return std::strcmp(name, other.name) == 0;
	}

	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	int32 device;
	int64 directory;
	char* name;
};

// BEntry.h includes this header for entry_ref; its guard makes the pair safe
// in either order.
#include <BEntry.h>

#endif // _ENTRY_H
