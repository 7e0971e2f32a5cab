// A directory of its own for each test, removed with everything in it.
#ifndef _TEMPORARY_DIRECTORY_H
#define _TEMPORARY_DIRECTORY_H

#include <SupportDefs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TemporaryDirectory
{
public:
	TemporaryDirectory()
	{
		std::string pattern =
		    (std::filesystem::temp_directory_path() / "resources-XXXXXX").string();
		// mkdtemp fills in the six X's in place and creates the directory, so on success pattern
		// holds the real path. On failure mPath stays empty, which the destructor tests.
		if (mkdtemp(pattern.data()) != nullptr)
			mPath = pattern;
	}

	~TemporaryDirectory()
	{
		std::error_code ignored;
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		if (!mPath.empty())
			std::filesystem::remove_all(mPath, ignored);
	}

	std::string Write(const char* name, const std::vector<uint8>& bytes) const
	{
		std::string path = mPath + "/" + name;
		std::ofstream(path, std::ios::binary)
		    .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
		return path;
	}

	std::string PathOf(const char* name) const { return mPath + "/" + name; }

private:
	std::string mPath;
};

#endif // _TEMPORARY_DIRECTORY_H
