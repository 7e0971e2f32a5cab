#include <ItemModule.h>

#include <BEntry.h>
#include <Entry.h>
#include <File.h>
#include <LoadedImages.h>
#include <ModuleCheck.h>
#include <Resources.h>
#include <Roster.h>

#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

namespace BPrivate {

namespace {

// Where an application file keeps its signature.
constexpr type_code kSignatureType = 'MIMS';
constexpr char kSignatureName[] = "BEOS:APP_SIG";

// An installed executable's directory, and where its module is under the
// same prefix.
constexpr char kBin[] = "/bin";
constexpr char kLibrary[] = "/lib/";

} // namespace

ItemModule::ItemModule(const std::string& executablePath) : mExecutablePath(executablePath)
{
}

std::vector<std::string> ItemModule::CandidatePaths(const std::string& executablePath)
{
	std::vector<std::string> candidates = {executablePath + kModuleSuffix};
	const size_t slash = executablePath.rfind('/');
	if (slash == std::string::npos)
		return candidates;
	const std::string name = executablePath.substr(slash + 1);
	const std::string directory = executablePath.substr(0, slash);
	const size_t prefixEnd = directory.rfind('/');
	if (prefixEnd != std::string::npos &&
	    directory.compare(prefixEnd, std::string::npos, kBin) == 0)
		candidates.push_back(directory.substr(0, prefixEnd) + kLibrary + name + "/" + name +
		                     kModuleSuffix);
	return candidates;
}

status_t ItemModule::Load(std::string* error)
{
	// The executable is read for its resources, the module mapped: anything
	// but whole regular files would hang or crash the host there.
	struct stat executable;
	if (stat(mExecutablePath.c_str(), &executable) == 0 && !S_ISREG(executable.st_mode)) {
		*error = mExecutablePath + " is not a regular file";
		return B_ERROR;
	}
	const std::vector<std::string> candidates = CandidatePaths(mExecutablePath);
	for (const std::string& candidate : candidates) {
		if (access(candidate.c_str(), R_OK) == 0) {
			mModulePath = candidate;
			break;
		}
	}
	if (mModulePath.empty()) {
		*error = "no item module " + candidates.front();
		for (size_t index = 1; index < candidates.size(); index++)
			*error += " or " + candidates[index];
		return B_ENTRY_NOT_FOUND;
	}
	const status_t checked = check_loadable_module(mModulePath, error);
	if (checked != B_OK)
		return checked;
	void* module = LoadedImages::Load(mModulePath, error);
	if (module == nullptr)
		return B_ERROR;
	mEntryPoint = reinterpret_cast<EntryPoint>(dlsym(module, kEntryPoint));
	if (mEntryPoint == nullptr) {
		*error = mModulePath + " has no " + kEntryPoint;
		return B_ERROR;
	}
	_RegisterSignature();
	return B_OK;
}

BView* ItemModule::Instantiate() const
{
	return mEntryPoint != nullptr ? mEntryPoint() : nullptr;
}

void ItemModule::_RegisterSignature()
{
	// An executable without a signature is still an item; it only cannot
	// find its own file by signature.
	BFile file(mExecutablePath.c_str(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return;
	BResources resources;
	if (resources.SetTo(&file) != B_OK)
		return;
	size_t size = 0;
	const char* data =
	    static_cast<const char*>(resources.LoadResource(kSignatureType, kSignatureName, &size));
	if (data == nullptr)
		return;
	const std::string signature(data, strnlen(data, size));
	entry_ref ref;
	if (signature.empty() || get_ref_for_path(mExecutablePath.c_str(), &ref) != B_OK)
		return;
	if (register_app_executable(signature.c_str(), ref) == B_OK)
		mSignature = signature;
}

} // namespace BPrivate
