// Archiving: the class names an archive carries, and building objects back.
#include <cerrno>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Archivable.h>
#include <Handler.h>
#include <Message.h>

// Outside any namespace, so its archived class name is plain "Gadget". The
// test executable exports no symbols, so instantiation never finds it.
class Gadget : public BHandler
{
public:
	explicit Gadget(const char* name) : BHandler(name) {}

	static BArchivable* Instantiate(BMessage* archive);
};

// Gives null unless the archive names this class. The fixed name "instantiated" would show if an
// object came from here rather than from BHandler, which restores the name in the archive.
BArchivable* Gadget::Instantiate(BMessage* archive)
{
	return validate_instantiation(archive, "Gadget") ? new Gadget("instantiated") : nullptr;
}

namespace {

constexpr const char* kClassField = "class";

// Adds the entries in the given order, which the tests use as base class first. An empty list
// leaves the archive without the class field.
BMessage archive_of_classes(std::initializer_list<const char*> classes)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	for (const char* name : classes)
		archive.AddString(kClassField, name);
	return archive;
}

TEST(Archivable, ArchiveRecordsTheDynamicClassAndTheHandlersName)
{
	Gadget gadget("dial");
	const BHandler& asHandler = gadget;
	BMessage archive;
	// Called through a BHandler reference, so the class recorded must come from the object's
	// dynamic type.
	ASSERT_EQ(B_OK, asHandler.Archive(&archive));

	const char* className = nullptr;
	ASSERT_EQ(B_OK, archive.FindString(kClassField, &className));
	EXPECT_STREQ("Gadget", className);
	const char* name = nullptr;
	ASSERT_EQ(B_OK, archive.FindString("_name", &name));
	EXPECT_STREQ("dial", name);
	EXPECT_EQ(B_BAD_VALUE, asHandler.Archive(nullptr));
}

TEST(Archivable, AnArchiveBuildsAnEqualObjectBack)
{
	BHandler handler("knob");
	BMessage archive;
	ASSERT_EQ(B_OK, handler.Archive(&archive));
	// The caller owns the new object, here through its BArchivable base.
	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	BHandler* copy = dynamic_cast<BHandler*>(object.get());
	ASSERT_NE(nullptr, copy);
	EXPECT_NE(&handler, copy);
	EXPECT_STREQ("knob", copy->Name());
	// The copy belongs to no looper until it is added to one.
	EXPECT_EQ(nullptr, copy->Looper());
}

TEST(Archivable, AnUnnamedHandlerArchivesNoName)
{
	BHandler handler;
	BMessage archive;
	ASSERT_EQ(B_OK, handler.Archive(&archive));
	const char* name = nullptr;
	// The field is left out altogether, not stored as an empty string.
	EXPECT_EQ(B_NAME_NOT_FOUND, archive.FindString("_name", &name));
}

TEST(Archivable, ValidateInstantiationAcceptsAnyMatchingClassEntry)
{
	struct Case
	{
		const char* label;
		std::initializer_list<const char*> classes;
		const char* className;
		bool expected;
		int error;
	};
	// An entry must match as a whole, apart from a leading BPrivate::, and it may stand anywhere
	// in the list: "BView" matches as the second of three.
	const Case cases[] = {
	    {"only entry", {"SensorView"}, "SensorView", true, 0},
	    {"private namespace", {"BPrivate::SensorView"}, "SensorView", true, 0},
	    {"base entry", {"BHandler", "BView", "SensorView"}, "BView", true, 0},
	    {"other class", {"BView"}, "SensorView", false, B_MISMATCHED_VALUES},
	    {"prefix only", {"SensorViewer"}, "SensorView", false, B_MISMATCHED_VALUES},
	    {"no class", {}, "SensorView", false, B_MISMATCHED_VALUES},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessage archive = archive_of_classes(c.classes);
		// Cleared before each call, so an error left by an earlier row cannot pass for this one
		// and a success is seen to leave errno alone.
		errno = 0;
		EXPECT_EQ(c.expected, validate_instantiation(&archive, c.className));
		EXPECT_EQ(c.error, errno);
	}
	errno = 0;
	EXPECT_FALSE(validate_instantiation(nullptr, "SensorView"));
	EXPECT_EQ(B_BAD_VALUE, errno);
}

TEST(Archivable, InstantiateObjectBuildsTheMostDerivedClassItFinds)
{
	// The last entry is the most derived. Where it cannot be found, as with "Unknown" and
	// "Gadget", the search falls back to the entry before it, so each row ends up with a BHandler.
	const std::initializer_list<const char*> cases[] = {
	    {"BArchivable", "BHandler"},
	    {"BArchivable", "BHandler", "Unknown"},
	    {"BArchivable", "BHandler", "Gadget"},
	};
	for (std::initializer_list<const char*> classes : cases) {
		// Names the row by its last entry, the one that differs. This needs a list that is not
		// empty.
		SCOPED_TRACE(*std::prev(classes.end()));
		BMessage archive = archive_of_classes(classes);
		archive.AddString("_name", "restored");
		std::unique_ptr<BArchivable> object(instantiate_object(&archive));
		BHandler* handler = dynamic_cast<BHandler*>(object.get());
		ASSERT_NE(nullptr, handler);
		EXPECT_STREQ("restored", handler->Name());
		// Together with the name "restored", this shows that Gadget's own Instantiate did not run.
		EXPECT_EQ(nullptr, dynamic_cast<Gadget*>(object.get()));
	}
}

// Names that are no class outside a namespace are never spelt into a
// symbol, not even one that is itself the symbol of an Instantiate.
TEST(Archivable, InstantiateObjectFailsWithoutAClassItFinds)
{
	// Unlike the rows of the test above, none of these has an entry to fall back on.
	// "BPrivate::BHandler" fails too, although validate_instantiation accepts that prefix.
	const std::initializer_list<const char*> cases[] = {
	    {"Unknown"},
	    {},
	    {""},
	    {"Gadget"},
	    {"_ZN8BHandler11InstantiateEP8BMessage"},
	    {"BPrivate::BHandler"},
	    {"BHandler "},
	    {"B Handler"},
	    {"8BHandler"},
	};
	for (std::initializer_list<const char*> classes : cases) {
		// An empty list has no first element to read, so its size is checked first.
		SCOPED_TRACE(classes.size() > 0 ? *classes.begin() : "no class");
		BMessage archive = archive_of_classes(classes);
		archive.AddString("_name", "never");
		errno = 0;
		EXPECT_EQ(nullptr, instantiate_object(&archive));
		EXPECT_EQ(B_BAD_VALUE, errno);
	}
	errno = 0;
	EXPECT_EQ(nullptr, instantiate_object(nullptr));
	EXPECT_EQ(B_BAD_VALUE, errno);
}

TEST(Archivable, FindInstantiationFuncFindsAClassByItsSymbol)
{
	instantiation_func function = find_instantiation_func("BHandler");
	ASSERT_NE(nullptr, function);
	// The function is called directly here, without instantiate_object, so the archive has to
	// carry the class entry and the name itself.
	BMessage archive = archive_of_classes({"BHandler"});
	archive.AddString("_name", "found");
	std::unique_ptr<BArchivable> object(function(&archive));
	BHandler* handler = dynamic_cast<BHandler*>(object.get());
	ASSERT_NE(nullptr, handler);
	EXPECT_STREQ("found", handler->Name());

	// A name that cannot be found gives null, and so does a null name.
	for (const char* name : {"Gadget", "Unknown", ""}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(nullptr, find_instantiation_func(name));
	}
	EXPECT_EQ(nullptr, find_instantiation_func(nullptr));
}

} // namespace
