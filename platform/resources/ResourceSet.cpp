/*
 * Looks resources up across several BResources objects and turns archived bitmaps into BBitmap
 * objects. FindResource() asks each object in turn and stops at the first hit; FindBitmap() goes
 * through cached_bitmap(), which calls FindResource() only when its map has no bitmap for the key.
 * Returned bitmaps stay owned by the maps, so callers must not delete them.
 */
#include "ResourceSet.h"

#include "Resources.h"

#include <Bitmap.h>
#include <DataIO.h>
#include <Message.h>

namespace {

// The archive constructor is used directly, as for any archived bitmap of
// one's own: the archive's "class" is not checked.
std::unique_ptr<BBitmap> unarchive_bitmap(const void* data, size_t size)
{
	// A failed lookup arrives here as null data, so cached_bitmap() needs no check of its own.
	if (data == nullptr)
		return nullptr;
	BMemoryIO stream(data, size);
	BMessage archive;
	if (archive.Unflatten(&stream) != B_OK)
		return nullptr;
	auto bitmap = std::make_unique<BBitmap>(&archive);
	if (bitmap->InitCheck() != B_OK)
		return nullptr;
	return bitmap;
}

// Failures are not remembered: resources added later may still have it.
template <typename Key, typename Load>
const BBitmap* cached_bitmap(std::map<Key, std::unique_ptr<BBitmap>>& cache, const Key& key,
                             Load load)
{
	auto found = cache.find(key);
	if (found != cache.end())
		return found->second.get();
	size_t size = 0;
	const void* data = load(&size);
	std::unique_ptr<BBitmap> bitmap = unarchive_bitmap(data, size);
	if (bitmap == nullptr)
		return nullptr;
	// The map holds pointers, so the address handed out stays valid when later bitmaps are added.
	return cache.emplace(key, std::move(bitmap)).first->second.get();
}

} // namespace

BResourceSet::BResourceSet() = default;

// Defined here because destroying the owned objects needs the full BBitmap and BResources types,
// which the header only declares.
BResourceSet::~BResourceSet() = default;

status_t BResourceSet::AddResources(BResources* resources)
{
	// Taking ownership first makes both error returns below delete the object.
	std::unique_ptr<BResources> owned(resources);
	if (owned == nullptr)
		return B_BAD_VALUE;
	status_t status = owned->InitCheck();
	if (status != B_OK)
		return status;
	mResources.insert(mResources.begin(), std::move(owned));
	return B_OK;
}

const void* BResourceSet::FindResource(type_code type, int32 id, size_t* outSize)
{
	for (const std::unique_ptr<BResources>& resources : mResources) {
		if (const void* data = resources->LoadResource(type, id, outSize))
			return data;
	}
	return nullptr;
}

const void* BResourceSet::FindResource(type_code type, const char* name, size_t* outSize)
{
	if (name == nullptr)
		return nullptr;
	for (const std::unique_ptr<BResources>& resources : mResources) {
		if (const void* data = resources->LoadResource(type, name, outSize))
			return data;
	}
	return nullptr;
}

const BBitmap* BResourceSet::FindBitmap(type_code type, int32 id)
{
	return cached_bitmap(mBitmapsById, std::make_pair(type, id),
	                     [&](size_t* size) { return FindResource(type, id, size); });
}

const BBitmap* BResourceSet::FindBitmap(type_code type, const char* name)
{
	if (name == nullptr)
		return nullptr;
	// The key copies the name, so the cache compares contents and does not depend on the caller's
	// string staying alive.
	return cached_bitmap(mBitmapsByName, std::make_pair(type, std::string(name)),
	                     [&](size_t* size) { return FindResource(type, name, size); });
}

const BBitmap* BResourceSet::FindBitmap(const char* name)
{
	return FindBitmap('BBMP', name);
}
