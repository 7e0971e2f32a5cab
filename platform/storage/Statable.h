// What can be asked of a node's stat record: its kind, its size, its mode.
#ifndef _STATABLE_H
#define _STATABLE_H

#include <sys/stat.h>

#include <SupportDefs.h>

class BStatable
{
public:
	virtual ~BStatable();

	virtual status_t GetStat(struct stat* info) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
};

#endif // _STATABLE_H
