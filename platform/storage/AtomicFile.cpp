/*
 * Passes every call on to the SafeSave it owns.
 */
#include "AtomicFile.h"

#include "SafeSave.h"

BAtomicFile::BAtomicFile(const char* path) : mSave(std::make_unique<BPrivate::SafeSave>(path))
{
}

// Defined here because unique_ptr needs SafeSave complete.
BAtomicFile::~BAtomicFile() = default;

status_t BAtomicFile::InitCheck() const
{
	return mSave->InitCheck();
}

status_t BAtomicFile::Commit(const void* data, size_t size)
{
	return mSave->Commit(data, size);
}
