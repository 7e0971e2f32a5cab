// The whole text of a file, "" when it cannot be read: what the tests read
// back of logs, settings and /proc entries.
#ifndef FILE_TEXT_H
#define FILE_TEXT_H

#include <fstream>
#include <sstream>
#include <string>

inline std::string file_text(const std::string& path)
{
	std::ifstream file(path);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

#endif // FILE_TEXT_H
