// The code of a Deskbar item: the shared module NAME + "-item.so" of the
// executable PATH (an executable itself cannot be loaded into another
// process), beside it as built, or in PREFIX/lib/NAME/ when the executable
// is installed as PREFIX/bin/NAME. Loading it also tells the roster that
// the executable carries the signature in its resources, so the item finds
// its own file by signature as it would in an application.
#ifndef _ITEM_MODULE_H
#define _ITEM_MODULE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BView;

namespace BPrivate {

class ItemModule
{
public:
	static constexpr char kModuleSuffix[] = "-item.so";
	static constexpr char kEntryPoint[] = "instantiate_deskbar_item";

	// Modules stay loaded for the rest of the process once opened (see
	// LoadedImages), and instantiate_object finds the classes they export.
	explicit ItemModule(const std::string& executablePath);

	// Where the module of that executable may be, in the order they are tried.
	static std::vector<std::string> CandidatePaths(const std::string& executablePath);

	// B_ENTRY_NOT_FOUND when no candidate exists, B_ERROR when it is no
	// whole shared object, cannot be loaded or has no entry point; error says
	// which on stderr's behalf.
	[[nodiscard]] status_t Load(std::string* error);
	// The view the entry point returns (null if it returns none).
	BView* Instantiate() const;

	// The executable's signature from its resources, or "" when it has none.
	const std::string& Signature() const { return mSignature; }
	// The module Load() found, "" before.
	const std::string& ModulePath() const { return mModulePath; }

private:
	void _RegisterSignature();

	using EntryPoint = BView* (*)();

	std::string mExecutablePath;
	std::string mModulePath;
	std::string mSignature;
	EntryPoint mEntryPoint = nullptr;
};

} // namespace BPrivate

#endif // _ITEM_MODULE_H
