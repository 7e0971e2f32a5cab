/*
 * Collects the library search paths and needed library names from the dynamic section of a 64-bit
 * ELF file, and picks out the paths that depend on the current directory. Read() goes from the
 * section headers to the dynamic entries and their string table, and splits search paths at colons
 * for the later query.
 */
#include "ElfSearchPath.h"

#include <cstring>
#include <fstream>

#include <elf.h>

namespace {

const char* const kOriginTokens[] = {"$ORIGIN", "${ORIGIN}"};

// Long enough for any search path a build writes.
constexpr size_t kLongestString = 64 * 1024;

// Clears old errors first, since a stream that has hit the end refuses further reads. A short read
// gives false, as does a file that could not be opened.
template <typename T> bool read_at(std::ifstream& file, uint64_t offset, T* value)
{
	file.clear();
	file.seekg(static_cast<std::streamoff>(offset));
	file.read(reinterpret_cast<char*>(value), sizeof(T));
	return file.gcount() == sizeof(T);
}

// Gives nothing when the file ends, or 65536 characters pass, before a zero byte.
std::optional<std::string> read_string_at(std::ifstream& file, uint64_t offset)
{
	file.clear();
	file.seekg(static_cast<std::streamoff>(offset));
	std::string text;
	for (char c; text.size() < kLongestString && file.get(c);) {
		if (c == '\0')
			return text;
		text.push_back(c);
	}
	return std::nullopt;
}

// Keeps empty entries, which the loader takes as the current directory: "/a::b" gives "/a", "" and
// "b".
std::vector<std::string> split_at_colons(const std::string& text)
{
	std::vector<std::string> entries;
	size_t start = 0;
	while (true) {
		const size_t colon = text.find(':', start);
		entries.push_back(text.substr(start, colon - start));
		if (colon == std::string::npos)
			return entries;
		start = colon + 1;
	}
}

bool is_executable_or_shared_object(const Elf64_Ehdr& header)
{
	return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
	       header.e_ident[EI_CLASS] == ELFCLASS64 &&
	       (header.e_type == ET_EXEC || header.e_type == ET_DYN);
}

} // namespace

// A failed read gives nothing rather than a partial result; a file without a dynamic section gives
// an empty one.
std::optional<ElfSearchPath> ElfSearchPath::Read(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	Elf64_Ehdr header;
	if (!read_at(file, 0, &header) || !is_executable_or_shared_object(header))
		return std::nullopt;

	ElfSearchPath result;
	for (size_t index = 0; index < header.e_shnum; index++) {
		Elf64_Shdr dynamic;
		if (!read_at(file, header.e_shoff + index * header.e_shentsize, &dynamic))
			return std::nullopt;
		if (dynamic.sh_type != SHT_DYNAMIC)
			continue;
		Elf64_Shdr strings;
		// sh_link is the index of the string table that the d_val offsets below count from.
		if (!read_at(file, header.e_shoff + dynamic.sh_link * header.e_shentsize, &strings))
			return std::nullopt;
		for (size_t offset = 0; offset + sizeof(Elf64_Dyn) <= dynamic.sh_size;
		     offset += sizeof(Elf64_Dyn)) {
			Elf64_Dyn entry;
			if (!read_at(file, dynamic.sh_offset + offset, &entry))
				return std::nullopt;
			if (entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH && entry.d_tag != DT_NEEDED)
				continue;
			const std::optional<std::string> text =
			    read_string_at(file, strings.sh_offset + entry.d_un.d_val);
			if (!text)
				return std::nullopt;
			if (entry.d_tag == DT_NEEDED) {
				result.mNeeded.push_back(*text);
				continue;
			}
			for (const std::string& item : split_at_colons(*text))
				result.mEntries.push_back(item);
		}
	}
	return result;
}

std::vector<std::string> ElfSearchPath::EntriesRelativeToTheCurrentDirectory() const
{
	std::vector<std::string> relative;
	for (const std::string& entry : mEntries) {
		bool anchored = !entry.empty() && entry.front() == '/';
		for (const char* token : kOriginTokens) {
			const size_t length = std::strlen(token);
			// The token must stand alone: "$ORIGIN/lib" is anchored, but "$ORIGINAL/lib" is not,
			// as its eighth character is no slash.
			anchored = anchored || (entry.compare(0, length, token) == 0 &&
			                        (entry.size() == length || entry[length] == '/'));
		}
		if (!anchored)
			relative.push_back(entry);
	}
	return relative;
}
