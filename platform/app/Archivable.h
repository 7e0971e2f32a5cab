// The archiving protocol: an object writes itself into a BMessage and a
// class's static Instantiate builds a new object back from such a message.
#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <SupportDefs.h>

class BMessage;

class BArchivable
{
public:
	BArchivable();
	// Reads nothing: the archive's "class" entries are for the instantiators.
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	// Adds the object's dynamic class name to "class". Subclasses call their
	// base's Archive first, then add their own fields.
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);
};

typedef BArchivable* (*instantiation_func)(BMessage*);

// True when any "class" entry of the archive names className (also tried with
// the "BPrivate::" prefix). On false, errno is B_BAD_VALUE for a null archive
// and B_MISMATCHED_VALUES for an archive of another class.
bool validate_instantiation(BMessage* from, const char* className);

// Builds an object from the archive with the Instantiate function of the
// most derived class it names: "class" entries are tried from the last to
// the first, so an archive whose classes also append their own names finds
// its most derived known class. Null, with errno set to B_BAD_VALUE, when
// the archive is null or names no class that find_instantiation_func finds.
BArchivable* instantiate_object(BMessage* from);

// The static "BArchivable* <className>::Instantiate(BMessage*)" of a class
// outside any namespace, found by its symbol in the program, the libraries
// it was linked with or the shared objects the platform has loaded (item
// modules); null when none defines it or className is no plain identifier.
// A class in an executable is found only when the executable exports its
// symbols.
instantiation_func find_instantiation_func(const char* className);

#endif // _ARCHIVABLE_H
