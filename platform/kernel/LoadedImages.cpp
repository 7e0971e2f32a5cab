#include "LoadedImages.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <dlfcn.h>

namespace BPrivate {

namespace {

struct ImageList
{
	std::mutex lock;
	std::vector<void*> handles;
};

// Never destroyed: symbols may be looked up from static destructors.
ImageList& image_list()
{
	static ImageList* const list = new ImageList;
	return *list;
}

} // namespace

void* LoadedImages::Load(const std::string& path, std::string* error)
{
	// Not under the list's lock: the image's static initialisers may look
	// symbols up themselves.
	void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr) {
		const char* reason = dlerror();
		*error = reason != nullptr ? reason : "cannot load " + path;
		return nullptr;
	}
	ImageList& list = image_list();
	std::lock_guard guard(list.lock);
	// Loading the same object again gives the same handle.
	if (std::find(list.handles.begin(), list.handles.end(), handle) == list.handles.end())
		list.handles.push_back(handle);
	return handle;
}

void* LoadedImages::FindSymbol(const char* name)
{
	if (void* address = dlsym(RTLD_DEFAULT, name))
		return address;
	ImageList& list = image_list();
	std::lock_guard guard(list.lock);
	for (void* handle : list.handles) {
		if (void* address = dlsym(handle, name))
			return address;
	}
	return nullptr;
}

} // namespace BPrivate
