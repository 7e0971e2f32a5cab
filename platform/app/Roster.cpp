/*
 * Finds an application's executable by signature and reports on the running application. FindApp
 * tries the running application first, then a process-wide table that register_app_executable
 * fills. Signatures match whatever their case, since both the table's keys and the comparison with
 * be_app use lowercased copies.
 */
#include <Roster.h>

#include <cctype>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include <Application.h>
#include <BEntry.h>

namespace {

constexpr const char* kOwnExecutableLink = "/proc/self/exe";

const BRoster kRoster;

std::string lower_case(const char* text)
{
	std::string lowered(text);
	// The cast to unsigned char matters: std::tolower is undefined for negative values other than
	// EOF, which a plain char can hold.
	for (char& c : lowered)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return lowered;
}

class ExecutableTable
{
public:
	static ExecutableTable& Default()
	{
		// Never destroyed: lookups may come from static destructors.
		static ExecutableTable* table = new ExecutableTable;
		return *table;
	}

	void Set(const char* signature, const entry_ref& executable)
	{
		std::lock_guard guard(mLock);
		// Registering a signature again, even in other case, replaces the earlier executable.
		mExecutables[lower_case(signature)] = executable;
	}

	void Remove(const char* signature)
	{
		std::lock_guard guard(mLock);
		mExecutables.erase(lower_case(signature));
	}

	bool Find(const char* signature, entry_ref* executable) const
	{
		// Held until the entry is copied out, so a Remove on another thread cannot destroy it
		// halfway.
		std::lock_guard guard(mLock);
		auto found = mExecutables.find(lower_case(signature));
		if (found == mExecutables.end())
			return false;
		*executable = found->second;
		return true;
	}

private:
	mutable std::mutex mLock;
	std::map<std::string, entry_ref> mExecutables;
};

bool is_running_app(const char* signature)
{
	// False while there is no application or its set-up failed; FindApp then relies on the table
	// alone.
	return be_app != nullptr && be_app->InitCheck() == B_OK &&
	       lower_case(be_app->Signature()) == lower_case(signature);
}

} // namespace

// Initialised with a constant address, so the pointer is set before dynamic initialisers run.
const BRoster* be_roster = &kRoster;

app_info::app_info() : thread(-1), team(-1), port(-1), flags(0), signature()
{
}

app_info::~app_info() = default;

BRoster::BRoster() = default;

BRoster::~BRoster() = default;

status_t BRoster::FindApp(const char* mimeType, entry_ref* app) const
{
	if (mimeType == nullptr || app == nullptr)
		return B_BAD_VALUE;
	// The running application wins over a table entry for its signature, and a failure to find its
	// own path is returned without trying the table.
	if (is_running_app(mimeType))
		return BPrivate::get_own_executable_ref(app);
	if (ExecutableTable::Default().Find(mimeType, app))
		return B_OK;
	return B_LAUNCH_FAILED_APP_NOT_FOUND;
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const
{
	if (signature == nullptr || info == nullptr)
		return B_BAD_VALUE;
	// A signature that is only in the table gives B_ERROR here, though FindApp finds it.
	if (!is_running_app(signature))
		return B_ERROR;
	return be_app->GetAppInfo(info);
}

namespace BPrivate {

status_t register_app_executable(const char* signature, const entry_ref& executable)
{
	if (signature == nullptr || signature[0] == '\0' || executable.name == nullptr ||
	    executable.name[0] == '\0')
		return B_BAD_VALUE;
	ExecutableTable::Default().Set(signature, executable);
	return B_OK;
}

void unregister_app_executable(const char* signature)
{
	if (signature != nullptr)
		ExecutableTable::Default().Remove(signature);
}

status_t get_own_executable_ref(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	char path[PATH_MAX];
	// readlink adds no terminator, so one byte is held back: length is at most PATH_MAX - 1, and
	// path[length] stays inside the array.
	ssize_t length = readlink(kOwnExecutableLink, path, sizeof(path) - 1);
	if (length <= 0)
		return B_ENTRY_NOT_FOUND;
	path[length] = '\0';
	return get_ref_for_path(path, ref);
}

} // namespace BPrivate
