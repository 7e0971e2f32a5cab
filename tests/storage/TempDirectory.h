// A scratch directory for one test, removed with everything in it afterwards,
// and helpers that read and write whole files without the storage kit.
#ifndef TESTS_STORAGE_TEMP_DIRECTORY_H
#define TESTS_STORAGE_TEMP_DIRECTORY_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

class TempDirectory
{
public:
	TempDirectory()
	{
		std::string pattern =
		    (std::filesystem::temp_directory_path() / "calidra-storage-XXXXXX").string();
		mPath = mkdtemp(pattern.data());
	}

	~TempDirectory()
	{
		std::error_code ignored;
		std::filesystem::remove_all(mPath, ignored);
	}

	TempDirectory(const TempDirectory&) = delete;
	TempDirectory& operator=(const TempDirectory&) = delete;

	const std::string& Path() const { return mPath; }
	std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
	std::string mPath;
};

inline void write_whole_file(const std::string& path, const std::string& content)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << content;
}

inline std::string read_whole_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment
{
public:
	ScopedEnvironment(const char* name, const char* value) : mName(name)
	{
		if (const char* old = getenv(name))
			mOld = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	~ScopedEnvironment()
	{
		if (mOld)
			setenv(mName.c_str(), mOld->c_str(), 1);
		else
			unsetenv(mName.c_str());
	}

	ScopedEnvironment(const ScopedEnvironment&) = delete;
	ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
	std::string mName;
	std::optional<std::string> mOld;
};

#endif // TESTS_STORAGE_TEMP_DIRECTORY_H
