// A Deskbar service that keeps its items and location in memory, for driving
// the host's request handling without a tray or item modules. It stops the
// run when the server hands it an argument the server should have refused.
#ifndef _IN_MEMORY_DESKBAR_H
#define _IN_MEMORY_DESKBAR_H

#include <DeskbarService.h>
#include <Errors.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

class InMemoryDeskbar : public BPrivate::DeskbarService
{
public:
	BRect Frame() const override { return kFrame; }

	deskbar_location Location(bool* isExpanded) const override
	{
		if (isExpanded != nullptr)
			*isExpanded = mExpanded;
		return mLocation;
	}

	status_t SetLocation(deskbar_location location, bool expanded) override
	{
		_Require(location >= B_DESKBAR_TOP && location <= B_DESKBAR_RIGHT_BOTTOM);
		mLocation = location;
		mExpanded = expanded;
		return B_OK;
	}

	bool HasItem(const char* name) const override
	{
		_Require(name != nullptr);
		return std::find(mItems.begin(), mItems.end(), name) != mItems.end();
	}

	// An item is known by its executable's file name.
	status_t AddItem(const char* executablePath, int32* id) override
	{
		_Require(executablePath != nullptr && executablePath[0] == '/' && id != nullptr);
		const std::string path = executablePath;
		const std::string name = path.substr(path.rfind('/') + 1);
		if (name.empty())
			return B_BAD_VALUE;
		if (HasItem(name.c_str()))
			return B_NAME_IN_USE;
		mItems.push_back(name);
		*id = static_cast<int32>(mItems.size());
		return B_OK;
	}

	status_t RemoveItem(const char* name) override
	{
		_Require(name != nullptr);
		auto found = std::find(mItems.begin(), mItems.end(), name);
		if (found == mItems.end())
			return B_NAME_NOT_FOUND;
		mItems.erase(found);
		return B_OK;
	}

private:
	static constexpr BRect kFrame = BRect(900, 0, 1023, 23);

	static void _Require(bool condition)
	{
		if (!condition)
			abort();
	}

	std::vector<std::string> mItems;
	deskbar_location mLocation = B_DESKBAR_RIGHT_TOP;
	bool mExpanded = true;
};

#endif // _IN_MEMORY_DESKBAR_H
