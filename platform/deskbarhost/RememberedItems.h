// The items the host shows, kept in a settings file so the next run brings
// them back: one flattened message whose "item" fields each hold the
// executable's "path" and the view's "archive".
#ifndef _REMEMBERED_ITEMS_H
#define _REMEMBERED_ITEMS_H

#include <Message.h>

#include <string>
#include <vector>

namespace BPrivate {

class RememberedItems
{
public:
	struct Entry
	{
		std::string path;
		BMessage archive;
	};

	explicit RememberedItems(const std::string& filePath);

	// A missing file is an empty list (B_OK); an unreadable or damaged one,
	// or anything but a regular file, is an error, and the list stays empty.
	[[nodiscard]] status_t Load(std::vector<Entry>* entries) const;
	// Saved as the settings are (see SafeSave): replaced whole, never left
	// half-written.
	[[nodiscard]] status_t Save(const std::vector<Entry>& entries) const;

	const std::string& FilePath() const { return mFilePath; }

private:
	std::string mFilePath;
};

} // namespace BPrivate

#endif // _REMEMBERED_ITEMS_H
