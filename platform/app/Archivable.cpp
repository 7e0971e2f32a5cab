#include <Archivable.h>

#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include <Message.h>

namespace {

constexpr const char* kClassField = "class";
constexpr const char* kPrivatePrefix = "BPrivate::";

std::string demangled_name(const std::type_info& type)
{
	int status = 0;
	std::unique_ptr<char, decltype(&std::free)> name(
	    abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
	return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

class InstantiationRegistry
{
public:
	static InstantiationRegistry& Default()
	{
		// Never destroyed: classes register from static initialisers in any
		// order, and objects may be instantiated from static destructors.
		static InstantiationRegistry* registry = new InstantiationRegistry;
		return *registry;
	}

	void Set(const char* className, instantiation_func function)
	{
		std::lock_guard guard(mLock);
		if (function == nullptr)
			mFunctions.erase(className);
		else
			mFunctions[className] = function;
	}

	instantiation_func Find(const char* className) const
	{
		std::lock_guard guard(mLock);
		auto found = mFunctions.find(className);
		return found == mFunctions.end() ? nullptr : found->second;
	}

private:
	mutable std::mutex mLock;
	std::map<std::string, instantiation_func> mFunctions;
};

int32 count_class_names(const BMessage* archive)
{
	int32 count = 0;
	const char* name = nullptr;
	while (archive->FindString(kClassField, count, &name) == B_OK)
		count++;
	return count;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*)
{
}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	return into->AddString(kClassField, demangled_name(typeid(*this)).c_str());
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
	// A bare BArchivable carries no state worth rebuilding.
	return nullptr;
}

bool validate_instantiation(BMessage* from, const char* className)
{
	if (from == nullptr || className == nullptr) {
		errno = B_BAD_VALUE;
		return false;
	}
	const std::string privateName = std::string(kPrivatePrefix) + className;
	const char* name = nullptr;
	for (int32 index = 0; from->FindString(kClassField, index, &name) == B_OK; index++) {
		if (name == std::string_view(className) || name == privateName)
			return true;
	}
	errno = B_MISMATCHED_VALUES;
	return false;
}

instantiation_func find_instantiation_func(const char* className)
{
	if (className == nullptr)
		return nullptr;
	return InstantiationRegistry::Default().Find(className);
}

BArchivable* instantiate_object(BMessage* from)
{
	if (from == nullptr) {
		errno = B_BAD_VALUE;
		return nullptr;
	}
	const char* name = nullptr;
	for (int32 index = count_class_names(from) - 1; index >= 0; index--) {
		if (from->FindString(kClassField, index, &name) != B_OK)
			continue;
		if (instantiation_func function = find_instantiation_func(name))
			return function(from);
	}
	errno = B_BAD_VALUE;
	return nullptr;
}

namespace BPrivate {

void register_instantiation_func(const char* className, instantiation_func function)
{
	if (className != nullptr)
		InstantiationRegistry::Default().Set(className, function);
}

} // namespace BPrivate
