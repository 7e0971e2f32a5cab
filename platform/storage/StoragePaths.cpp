/*
 * Works on paths as text: one function brings a path into absolute normal form, one tests for that
 * form, and the rest split and join such paths. Only the working directory is asked of the system,
 * and only for a relative path.
 */
#include "StoragePaths.h"

#include <filesystem>
#include <system_error>

#include "StorageErrors.h"

namespace BPrivate {

status_t absolute_normal_path(std::string_view path, std::string* result)
{
	if (path.empty())
		return B_BAD_VALUE;

	std::filesystem::path full(path);
	if (full.is_relative()) {
		std::error_code error;
		std::filesystem::path current = std::filesystem::current_path(error);
		if (error)
			return status_for_errno(error.value());
		full = current / full;
	}

	// "/a/./b/../c/" becomes "/a/c/" here and "/a/c" below, while "/" keeps its only slash. A ".."
	// drops the name before it even where that name is a symbolic link.
	std::string normal = full.lexically_normal().string();
	// lexically_normal keeps a trailing separator as an empty last component.
	while (normal.size() > 1 && normal.back() == '/')
		normal.pop_back();
	*result = normal;
	return B_OK;
}

bool is_absolute_normal(std::string_view path)
{
	if (path.empty() || path.front() != '/')
		return false;
	if (path.size() > 1 && path.back() == '/')
		return false;

	size_t start = 1;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string_view::npos)
			end = path.size();
		std::string_view component = path.substr(start, end - start);
		// The size test lets "/" pass, whose single component is empty; in "/a//b" the second
		// component is empty and fails.
		if (path.size() > 1 && (component.empty() || component == "." || component == ".."))
			return false;
		start = end + 1;
	}
	return true;
}

std::string parent_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || slash == 0)
		return "/";
	return path.substr(0, slash);
}

std::string leaf_of(const std::string& path)
{
	if (path == "/")
		return ".";
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& parent, std::string_view leaf)
{
	std::string joined = parent;
	if (joined.empty() || joined.back() != '/')
		joined += '/';
	joined += leaf;
	return joined;
}

} // namespace BPrivate
