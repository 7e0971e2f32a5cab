// Archiving: the class names an archive carries, and building objects back.
#include <cerrno>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Archivable.h>
#include <Handler.h>
#include <Message.h>

// Outside any namespace, so its archived class name is plain "Gadget".
class Gadget : public BHandler
{
public:
	explicit Gadget(const char* name) : BHandler(name) {}
	explicit Gadget(BMessage* archive) : BHandler(archive) {}

	static BArchivable* Instantiate(BMessage* archive)
	{
		return validate_instantiation(archive, "Gadget") ? new Gadget(archive) : nullptr;
	}
};

namespace {

constexpr const char* kClassField = "class";

const BPrivate::ArchivableRegistration kGadgetRegistration("Gadget", Gadget::Instantiate);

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
	Gadget gadget("knob");
	BMessage archive;
	ASSERT_EQ(B_OK, gadget.Archive(&archive));
	BArchivable* object = instantiate_object(&archive);
	Gadget* copy = dynamic_cast<Gadget*>(object);
	ASSERT_NE(nullptr, copy);
	EXPECT_STREQ("knob", copy->Name());
	EXPECT_EQ(nullptr, copy->Looper());
	delete object;
}

TEST(Archivable, AnUnnamedHandlerArchivesNoName)
{
	BHandler handler;
	BMessage archive;
	ASSERT_EQ(B_OK, handler.Archive(&archive));
	const char* name = nullptr;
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
		errno = 0;
		EXPECT_EQ(c.expected, validate_instantiation(&archive, c.className));
		EXPECT_EQ(c.error, errno);
	}
	errno = 0;
	EXPECT_FALSE(validate_instantiation(nullptr, "SensorView"));
	EXPECT_EQ(B_BAD_VALUE, errno);
}

TEST(Archivable, InstantiateObjectBuildsTheMostDerivedRegisteredClass)
{
	struct Case
	{
		const char* label;
		std::initializer_list<const char*> classes;
		bool isGadget;
	};
	const Case cases[] = {
	    {"derived last", {"BHandler", "Gadget"}, true},
	    {"unknown most derived", {"BHandler", "Gadget", "Unregistered"}, true},
	    {"base only", {"BHandler"}, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessage archive = archive_of_classes(c.classes);
		archive.AddString("_name", "restored");
		BArchivable* object = instantiate_object(&archive);
		ASSERT_NE(nullptr, object);
		BHandler* handler = dynamic_cast<BHandler*>(object);
		ASSERT_NE(nullptr, handler);
		EXPECT_STREQ("restored", handler->Name());
		EXPECT_EQ(c.isGadget, dynamic_cast<Gadget*>(object) != nullptr);
		delete object;
	}
}

TEST(Archivable, InstantiateObjectFailsWithoutARegisteredClass)
{
	const std::initializer_list<const char*> unknown = {"Unregistered"};
	for (std::initializer_list<const char*> classes : {unknown, {}}) {
		BMessage archive = archive_of_classes(classes);
		errno = 0;
		EXPECT_EQ(nullptr, instantiate_object(&archive));
		EXPECT_EQ(B_BAD_VALUE, errno);
	}
	errno = 0;
	EXPECT_EQ(nullptr, instantiate_object(nullptr));
	EXPECT_EQ(B_BAD_VALUE, errno);
}

TEST(Archivable, ARegistrationCanBeReplacedAndRemoved)
{
	instantiation_func none = [](BMessage*) -> BArchivable* { return nullptr; };
	BPrivate::register_instantiation_func("Replaceable", none);
	EXPECT_EQ(none, find_instantiation_func("Replaceable"));
	BPrivate::register_instantiation_func("Replaceable", Gadget::Instantiate);
	EXPECT_EQ(&Gadget::Instantiate, find_instantiation_func("Replaceable"));
	BPrivate::register_instantiation_func("Replaceable", nullptr);
	EXPECT_EQ(nullptr, find_instantiation_func("Replaceable"));
	EXPECT_EQ(nullptr, find_instantiation_func(nullptr));
}

} // namespace
