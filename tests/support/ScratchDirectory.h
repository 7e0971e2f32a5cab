// A directory of its own for one test, removed with everything in it when the
// object goes. When no directory can be made the constructor throws, which
// fails the test there and then instead of handing it a path that is not one.
//
//	ScratchDirectory scratch("calidra-storage");
//	const std::string path = scratch.Write("settings", "text");  // scratch / "settings"
#ifndef SCRATCH_DIRECTORY_H
#define SCRATCH_DIRECTORY_H

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ScratchDirectory
{
public:
	explicit ScratchDirectory(
	    const std::string& name = "calidra",
	    const std::filesystem::path& parent = std::filesystem::temp_directory_path())
	{
		const std::string pattern = (parent / (name + "-XXXXXX")).string();
		// mkdtemp fills the pattern in even when it fails.
		std::string path = pattern;
		if (mkdtemp(path.data()) == nullptr) {
			throw std::runtime_error("cannot make a scratch directory " + pattern + ": " +
			                         std::strerror(errno));
		}
		mPath = path;
	}

	~ScratchDirectory()
	{
		std::error_code ignored;
		std::filesystem::remove_all(mPath, ignored);
	}

	ScratchDirectory(const ScratchDirectory&) = delete;
	ScratchDirectory& operator=(const ScratchDirectory&) = delete;

	const std::string& Path() const { return mPath; }
	std::string operator/(const std::string& name) const { return mPath + "/" + name; }

	// Writes the file of that name, replacing any, and returns its path.
	std::string Write(const std::string& name, std::string_view content) const
	{
		return _Write(name, content.data(), content.size());
	}

	std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
	{
		return _Write(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
	}

private:
	std::string _Write(const std::string& name, const char* data, size_t size) const
	{
		const std::string path = *this / name;
		std::ofstream(path, std::ios::binary | std::ios::trunc)
		    .write(data, static_cast<std::streamsize>(size));
		return path;
	}

	std::string mPath;
};

#endif // SCRATCH_DIRECTORY_H
