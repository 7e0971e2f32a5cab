/*
 * Writes class names into archives and turns such names back into objects. Archive() records the
 * demangled dynamic type; instantiate_object() reads the names back, builds the mangled symbol of
 * each candidate's static Instantiate and calls the first one that the loaded images provide.
 * Failures of validation and instantiation are reported through errno beside a false or null
 * result.
 */
#include <Archivable.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include <LoadedImages.h>
#include <Message.h>

namespace {

constexpr const char* kClassField = "class";
constexpr const char* kPrivatePrefix = "BPrivate::";

std::string demangled_name(const std::type_info& type)
{
	int status = 0;
	// __cxa_demangle returns a buffer from malloc, so it is released with free rather than delete.
	std::unique_ptr<char, decltype(&std::free)> name(
	    abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
	return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The Itanium C++ ABI's name of "static BArchivable* <className>::Instantiate(BMessage*)":
// a nested name of the class and the function, then the one parameter.
constexpr const char* kMangledPrefix = "_ZN";
// 11 is the length of "Instantiate", E closes the nested name, and P8BMessage is a pointer to the
// 8-letter class BMessage.
constexpr const char* kMangledInstantiate = "11InstantiateEP8BMessage";

bool is_identifier_start(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_identifier_char(char c)
{
	return is_identifier_start(c) || (c >= '0' && c <= '9');
}

// Only a class outside any namespace is spelt this way; a qualified,
// templated or malformed name from an archive is not looked up at all.
bool is_plain_identifier(std::string_view name)
{
	return !name.empty() && is_identifier_start(name.front()) &&
	       std::all_of(name.begin(), name.end(), is_identifier_char);
}

// For "BHandler" this gives "_ZN8BHandler11InstantiateEP8BMessage".
std::string instantiate_symbol(std::string_view className)
{
	return kMangledPrefix + std::to_string(className.size()) + std::string(className) +
	       kMangledInstantiate;
}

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
	// Since typeid looks at the dynamic type, this base method writes the most derived class's
	// name even when subclasses call it through their bases.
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
		// For className "Foo", an entry "Foo" or "BPrivate::Foo" matches at whatever index it
		// stands; errno is left alone on success.
		if (name == std::string_view(className) || name == privateName)
			return true;
	}
	errno = B_MISMATCHED_VALUES;
	return false;
}

instantiation_func find_instantiation_func(const char* className)
{
	// The null test must come first, because a string_view cannot be built from a null pointer.
	if (className == nullptr || !is_plain_identifier(className))
		return nullptr;
	return reinterpret_cast<instantiation_func>(
	    BPrivate::LoadedImages::FindSymbol(instantiate_symbol(className).c_str()));
}

BArchivable* instantiate_object(BMessage* from)
{
	if (from == nullptr) {
		errno = B_BAD_VALUE;
		return nullptr;
	}
	const char* name = nullptr;
	// Three entries are tried as 2, 1, 0. With none the index starts at -1 and the loop is
	// skipped.
	for (int32 index = count_class_names(from) - 1; index >= 0; index--) {
		if (from->FindString(kClassField, index, &name) != B_OK)
			continue;
		// The first function found decides the result: if it returns null, no earlier entry is
		// tried.
		if (instantiation_func function = find_instantiation_func(name))
			return function(from);
	}
	errno = B_BAD_VALUE;
	return nullptr;
}
