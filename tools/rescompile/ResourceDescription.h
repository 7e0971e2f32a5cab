// Resources written out as text, one a line:
//
//   resource 'TYPE' ID "NAME" string "TEXT"
//
// TYPE is a four-character type code, ID a decimal integer; a string is
// stored with its terminating NUL. Inside quotes \" and \\ stand for " and
// \. '#' outside quotes starts a comment; blank lines are ignored.
#ifndef _RESOURCE_DESCRIPTION_H
#define _RESOURCE_DESCRIPTION_H

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace BPrivate {

struct DescribedResource
{
	type_code type = 0;
	int32 id = 0;
	std::string name;
	std::vector<uint8> data;
};

class ResourceDescription
{
public:
	// B_BAD_DATA with Error() naming the line and the fault.
	[[nodiscard]] status_t Parse(std::string_view text);

	const std::vector<DescribedResource>& Resources() const { return mResources; }
	const std::string& Error() const { return mError; }

private:
	status_t _ParseLine(std::string_view line);
	status_t _Fail(const std::string& message);

	std::vector<DescribedResource> mResources;
	std::string mError;
	int32 mLine = 0;
};

} // namespace BPrivate

#endif // _RESOURCE_DESCRIPTION_H
