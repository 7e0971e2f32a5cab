/*
 * Answers questions of kind from a subclass's GetStat; a failed stat gives false.
 */
#include "Statable.h"

BStatable::~BStatable() = default;

bool BStatable::IsFile() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool BStatable::IsDirectory() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISDIR(info.st_mode);
}
