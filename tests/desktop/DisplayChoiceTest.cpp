// The host's choice of display, the module of the SDL backend, and the SDL
// backend where it cannot start: without a display, with a display that does
// not answer, with a bad scale, twice in one process, and without its module.
#include <DisplayChoice.h>
#include <DisplayServer.h>
#include <DisplayStart.h>
#include <HeadlessBackend.h>
#include <ScopedEnvironment.h>
#include <SdlBackend.h>
#include <SdlBackendModule.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

using BPrivate::DisplayKind;
using BPrivate::DisplayServer;
using BPrivate::HeadlessBackend;
using BPrivate::SdlBackend;
using BPrivate::SdlBackendModule;

namespace {

// No X server answers there, and no other video driver is asked.
constexpr char kSilentDisplay[] = ":4711";

// With the Wayland name and the video driver unset, the silent X display is the only one left to
// try, so a start fails the same way on a desktop machine as on one without any display.
class UnreachableDisplay : public testing::Test
{
protected:
	ScopedEnvironment mDisplay{"DISPLAY", kSilentDisplay};
	ScopedEnvironment mWaylandDisplay{"WAYLAND_DISPLAY", nullptr};
	ScopedEnvironment mVideoDriver{"SDL_VIDEODRIVER", nullptr};
};

} // namespace

// An empty variable counts as an unset one: "" with "wayland-0" is still a desktop, "" with "" is
// headless. A notice is due only where headless was not asked for, so the two forced cases expect
// none.
TEST(DisplayChoice, DesktopWhenADisplayIsNamedUnlessHeadlessIsForced)
{
	const struct
	{
		bool forceHeadless;
		const char* display;
		const char* wayland;
		DisplayKind kind;
		bool notice;
	} cases[] = {
	    {false, ":0", nullptr, DisplayKind::kDesktop, false},
	    {false, nullptr, "wayland-0", DisplayKind::kDesktop, false},
	    {false, "", "wayland-0", DisplayKind::kDesktop, false},
	    {false, nullptr, nullptr, DisplayKind::kHeadless, true},
	    {false, "", "", DisplayKind::kHeadless, true},
	    {true, ":0", "wayland-0", DisplayKind::kHeadless, false},
	    {true, nullptr, nullptr, DisplayKind::kHeadless, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.forceHeadless << " '" << (c.display ? c.display : "-")
		                                << "' '" << (c.wayland ? c.wayland : "-") << "'");
		// Not empty at first, so that the cases without a notice show the string was cleared and
		// not just left alone.
		std::string notice = "stale";
		EXPECT_EQ(BPrivate::choose_display_kind(c.forceHeadless, c.display, c.wayland, &notice),
		          c.kind);
		if (c.notice) {
			EXPECT_NE(notice.find("$DISPLAY"), std::string::npos) << notice;
			EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
		} else {
			EXPECT_EQ(notice, "");
		}
	}
}

TEST_F(UnreachableDisplay, HostFallsBackToHeadlessSayingWhy)
{
	DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
	std::string notice;
	ASSERT_EQ(BPrivate::install_display_backend(server, false, 2, &notice), B_OK);

	// BRect's right and bottom are inclusive, so this is 1024 by 768 pixels. The server began at
	// 64 by 32: the new size shows that the fallback replaced its backend.
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 1023, 767));
	const std::string start = "cannot open the display (";
	ASSERT_EQ(notice.compare(0, start.size(), start), 0) << notice;
	// An empty reason would put the parenthesis at start.size() itself, which the strict
	// comparison rejects.
	EXPECT_GT(notice.find(')'), start.size()) << "SDL's reason is missing: " << notice;
	EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
}

TEST(DisplayChoice, EmptyVideoDriverIsNoChoiceOfTheUsers)
{
	// SDL alone would go on to a driver without any display.
	ScopedEnvironment display{"DISPLAY", kSilentDisplay};
	ScopedEnvironment waylandDisplay{"WAYLAND_DISPLAY", nullptr};
	// Set but empty, where the UnreachableDisplay fixture has it unset, so this test builds its
	// own environment.
	ScopedEnvironment videoDriver{"SDL_VIDEODRIVER", ""};
	DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
	std::string notice;
	ASSERT_EQ(BPrivate::install_display_backend(server, false, 1, &notice), B_OK);
	// Searching backwards from position 0 can match only at the start, so 0 means the notice
	// begins with this text.
	EXPECT_EQ(notice.rfind("cannot open the display (", 0), 0u) << notice;
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 1023, 767));
}

// Forced headless still installs a backend: the frame grows from 64 by 32 to 1024 by 768, while
// the silent display goes unmentioned and the old text in notice is cleared.
TEST_F(UnreachableDisplay, ForcedHeadlessNeitherTriesNorTells)
{
	DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
	std::string notice = "stale";
	ASSERT_EQ(BPrivate::install_display_backend(server, true, 1, &notice), B_OK);
	EXPECT_EQ(notice, "");
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 1023, 767));
}

TEST_F(UnreachableDisplay, RefusalsLeaveTheServerAsItWas)
{
	// 0 and 5 lie just outside the accepted scales, 1 to 4. A bad scale is the caller's mistake,
	// so it is returned as an error and does not lead to the headless fallback.
	for (int32 scale : {0, 5, -1}) {
		SCOPED_TRACE(scale);
		DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
		std::string notice;
		EXPECT_EQ(BPrivate::install_display_backend(server, false, scale, &notice), B_BAD_VALUE);
		EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 63, 31));
	}

	DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
	// One window is enough to make the server refuse another backend, even a forced headless one
	// at a valid scale. The host therefore has to install its display before it opens windows.
	server.AddWindow(nullptr, BRect(0, 0, 9, 9), BPrivate::WindowLayer::kNormal, false);
	std::string notice;
	EXPECT_EQ(BPrivate::install_display_backend(server, true, 1, &notice), B_NOT_ALLOWED);
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 63, 31));
}

TEST_F(UnreachableDisplay, BackendReportsWhyItCannotStart)
{
	DisplayServer server;
	// The scale is judged apart from the display: 0 and 5 give B_BAD_VALUE, while 1 and 4, the
	// ends of the range, get as far as the silent display and give B_ERROR.
	const struct
	{
		int32 scale;
		status_t status;
	} cases[] = {{0, B_BAD_VALUE}, {5, B_BAD_VALUE}, {1, B_ERROR}, {4, B_ERROR}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.scale);
		SdlBackend backend(server, c.scale);
		EXPECT_EQ(backend.InitCheck(), c.status);
		EXPECT_FALSE(backend.ErrorText().empty());
	}
}

// A backend takes the process's one place even when its start failed, and holds it until it is
// destroyed. The status tells the two refusals apart: B_BUSY for the place, B_ERROR for the
// display.
TEST_F(UnreachableDisplay, OneSdlBackendAtATime)
{
	DisplayServer server;
	auto first = std::make_unique<SdlBackend>(server, 1);
	EXPECT_EQ(first->InitCheck(), B_ERROR);
	EXPECT_EQ(SdlBackend(server, 1).InitCheck(), B_BUSY);
	// With the place free again, the next backend reaches the display and fails there as the first
	// one did.
	first.reset();
	EXPECT_EQ(SdlBackend(server, 1).InitCheck(), B_ERROR);
}

// SDL's start is given variables of its own (no session bus to start, no
// compose table to read); the host and its children find theirs as they were,
// unset ones unset, also when the start fails.
TEST_F(UnreachableDisplay, TheStartGivesTheEnvironmentBackAsItWas)
{
	const char* const kVariables[] = {"DBUS_SESSION_BUS_ADDRESS", "XCOMPOSEFILE"};
	// The second case has an empty bus address, which must come back as empty and not as unset.
	const struct
	{
		const char* busAddress;
		const char* composeFile;
	} cases[] = {{nullptr, nullptr}, {"", "/home/someone/.XCompose"}};
	ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
	for (const auto& c : cases) {
		ScopedEnvironment busAddress(kVariables[0], c.busAddress);
		ScopedEnvironment composeFile(kVariables[1], c.composeFile);
		DisplayServer server;
		EXPECT_EQ(SdlBackend(server, 1).InitCheck(), B_ERROR);
		// In the order of kVariables, as the loop below uses one index for both.
		const char* const expected[] = {c.busAddress, c.composeFile};
		for (size_t i = 0; i < std::size(kVariables); i++) {
			SCOPED_TRACE(kVariables[i]);
			const char* value = getenv(kVariables[i]);
			// getenv returns null for an unset variable and "" for an empty one; EXPECT_STREQ also
			// keeps the two apart.
			if (expected[i] == nullptr)
				EXPECT_EQ(value, nullptr);
			else
				EXPECT_STREQ(value, expected[i]);
		}
	}
}

// The host begins its display, works, then installs it, or drops it unused
// when its options turn out bad: either way its environment is as it was.
TEST_F(UnreachableDisplay, ABegunDisplayGivesTheEnvironmentBackInstalledOrDropped)
{
	ScopedEnvironment composeFile("XCOMPOSEFILE", nullptr);
	for (const bool install : {true, false}) {
		SCOPED_TRACE(install ? "installed" : "dropped");
		DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
		{
			// The inner block ends this object's life before the checks below, so what its
			// destructor restores is covered too, above all when Install was never called.
			BPrivate::DisplayStart display(server, false, 1);
			if (install) {
				std::string notice;
				ASSERT_EQ(display.Install(&notice), B_OK);
				EXPECT_EQ(notice.rfind("cannot open the display (", 0), 0u) << notice;
			}
		}
		EXPECT_EQ(getenv("XCOMPOSEFILE"), nullptr);
		// Installing falls back to the 1024 by 768 headless screen, as the display is silent;
		// dropping leaves the server its first backend of 64 by 32.
		EXPECT_EQ(server.ScreenFrame(), install ? BRect(0, 0, 1023, 767) : BRect(0, 0, 63, 31));
	}
}

TEST(SdlBackendModuleTest, DefaultIsBesideTheServerKitAndLoads)
{
	const std::string path = SdlBackendModule::DefaultPath();
	const std::string name = "/libplatform_sdl.so";
	// Checked first and fatally: with a shorter path the subtraction below would wrap around and
	// substr would throw.
	ASSERT_GT(path.size(), name.size());
	EXPECT_EQ(path.substr(path.size() - name.size()), name);
	std::string error = "stale";
	EXPECT_EQ(SdlBackendModule::Default().Load(&error), B_OK) << error;
	EXPECT_EQ(error, "");
}

TEST(SdlBackendModuleTest, ModuleThatCannotServeSaysWhyEveryTime)
{
	// The folder keeps its closing slash, as the length passed to substr is the slash's position
	// plus one.
	const std::string folder =
	    SdlBackendModule::DefaultPath().substr(0, SdlBackendModule::DefaultPath().rfind('/') + 1);
	const struct
	{
		std::string path;
		status_t status;
		std::string errorPart;
	} cases[] = {
	    {folder + "libplatform_absent.so", B_ENTRY_NOT_FOUND, "libplatform_absent.so"},
	    // A text file, not a shared object.
	    {__FILE__, B_ERROR, "DisplayChoiceTest.cpp"},
	    // A shared object, but not the backend's.
	    {folder + "libplatform_server.so", B_ERROR, "has no create_sdl_backend"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		SdlBackendModule module(c.path);
		// The second attempt shows that a failed load is reported again in full, with the same
		// status and reason.
		for (int attempt = 0; attempt < 2; attempt++) {
			std::string error;
			EXPECT_EQ(module.Load(&error), c.status);
			EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
			EXPECT_EQ(error.find('\n'), std::string::npos) << error;
		}
		DisplayServer server;
		std::string error;
		// CreateBackend has no status to return, so a null pointer and the same reason in error
		// stand for the failure.
		EXPECT_EQ(module.CreateBackend(server, 1, &error), nullptr);
		EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
	}
}

TEST(SdlBackendModuleTest, HostWithoutTheModuleFallsBackToHeadlessSayingWhy)
{
	// A display that would answer, had the module been there.
	ScopedEnvironment display{"DISPLAY", ":0"};
	ScopedEnvironment waylandDisplay{"WAYLAND_DISPLAY", nullptr};
	SdlBackendModule missing("/nonexistent/libplatform_sdl.so");
	DisplayServer server(std::make_unique<HeadlessBackend>(64, 32));
	std::string notice;
	// The module is passed explicitly here; the other tests leave this argument to its default.
	ASSERT_EQ(BPrivate::install_display_backend(server, false, 1, &notice, missing), B_OK);
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 1023, 767));
	// Compared whole, since this reason holds no words of SDL's; where SDL gives the reason, the
	// tests match only the text around it.
	EXPECT_EQ(notice, "cannot open the display (no desktop backend module "
	                  "/nonexistent/libplatform_sdl.so): windows stay on the virtual screen");
}
