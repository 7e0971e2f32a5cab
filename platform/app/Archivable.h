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

// Builds an object from the archive with the instantiation function that is
// registered for the most derived class it names: "class" entries are tried
// from the last to the first, so an archive whose classes also append their
// own names finds its most derived known class. Null, with errno set, when
// the archive is null or names no registered class.
BArchivable* instantiate_object(BMessage* from);

// The function registered for className, or null.
instantiation_func find_instantiation_func(const char* className);

// Platform-private, not part of the classic API. This platform cannot look up
// "<Class>::Instantiate" among the symbols of loaded images, so classes that
// want instantiate_object to build them register their function by name,
// usually at static initialisation time through BPrivate::ArchivableRegistration.
// A later registration of the same name replaces the earlier one; a null
// function removes it. Thread-safe.
namespace BPrivate {

void register_instantiation_func(const char* className, instantiation_func function);

struct ArchivableRegistration
{
	ArchivableRegistration(const char* className, instantiation_func function)
	{
		register_instantiation_func(className, function);
	}
};

} // namespace BPrivate

#endif // _ARCHIVABLE_H
