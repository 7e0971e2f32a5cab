// Whole files read and written without the storage kit, so a test of the kit
// checks it against the C++ library.
#ifndef WHOLE_FILE_H
#define WHOLE_FILE_H

#include <fstream>
#include <iterator>
#include <string>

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

#endif // WHOLE_FILE_H
