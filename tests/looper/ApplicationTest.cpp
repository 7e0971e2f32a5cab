// The application object, be_app and the roster's view of executables.
#include <future>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <BEntry.h>
#include <Message.h>
#include <Path.h>
#include <Roster.h>

namespace {

constexpr const char* kSignature = "application/x-vnd.Calidra-LooperTest";
// Must match the file name of the test program, since the tests compare it with the name in the
// running application's ref.
constexpr const char* kExecutableName = "looper_tests";
constexpr uint32 kStep = 'step';

// Notes the hooks in the order they ran, and quits itself at construction,
// as an application that only installs something does.
class RecordingApp : public BApplication
{
public:
	explicit RecordingApp(bool quitAtOnce = true) : BApplication(kSignature)
	{
		// Posted before Run, so the request waits in the queue and is handled once the loop
		// starts.
		if (quitAtOnce)
			PostMessage(B_QUIT_REQUESTED);
	}

	void ReadyToRun() override
	{
		mEvents.push_back(B_READY_TO_RUN);
		// Lets another thread wait until the loop runs. A promise can be set only once, so a
		// second call of this hook would throw.
		mReady.set_value();
	}

	bool QuitRequested() override
	{
		mEvents.push_back(B_QUIT_REQUESTED);
		return true;
	}

	void MessageReceived(BMessage* message) override { mEvents.push_back(message->what); }

	std::vector<uint32> mEvents;
	std::promise<void> mReady;
};

// Compares device and inode rather than the text of the paths, so links and different spellings of
// one file match. A path that stat cannot read gives false.
bool same_file(const char* path, const char* otherPath)
{
	struct stat first;
	struct stat second;
	return stat(path, &first) == 0 && stat(otherPath, &second) == 0 &&
	       first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

TEST(Application, RunsInTheCallingThreadFromReadyToRunUntilTheQuitRequest)
{
	RecordingApp app;
	ASSERT_EQ(B_OK, app.InitCheck());
	EXPECT_EQ(&app, be_app);
	EXPECT_TRUE(be_app_messenger.IsValid());
	// Queued behind the quit request from the constructor. The loop ends at that request, so kStep
	// is missing from the events below.
	be_app_messenger.SendMessage(kStep);

	EXPECT_EQ(find_thread(nullptr), app.Run());
	EXPECT_EQ((std::vector<uint32>{B_READY_TO_RUN, B_QUIT_REQUESTED}), app.mEvents);
}

TEST(Application, AQuitFromAnotherThreadEndsRunAfterWhatIsQueued)
{
	RecordingApp app(false);
	std::future<void> ready = app.mReady.get_future();
	std::thread quitter([&] {
		ready.wait();
		// Waiting for ReadyToRun puts the quit inside a running loop. The lock is held from here
		// to Quit, so kStep is still queued when Quit is called.
		ASSERT_TRUE(app.Lock());
		app.PostMessage(kStep);
		app.Quit();
		// Quit returned: the loop is over and the object still exists.
		EXPECT_EQ(&app, be_app);
	});
	app.Run();
	quitter.join();

	// No B_QUIT_REQUESTED here: calling Quit directly does not ask QuitRequested.
	EXPECT_EQ((std::vector<uint32>{B_READY_TO_RUN, kStep}), app.mEvents);
}

TEST(Application, QuitBeforeRunMakesRunReturnAtOnce)
{
	RecordingApp app(false);
	app.Quit();
	app.Run();
	// Not even ReadyToRun has run.
	EXPECT_TRUE(app.mEvents.empty());
}

TEST(Application, GoingAwayClearsBeAppAndItsMessenger)
{
	{
		// Never run, so it is the destructor alone that must clear the globals.
		RecordingApp app;
		ASSERT_EQ(&app, be_app);
	}
	EXPECT_EQ(nullptr, be_app);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(Application, RefusesBadSignaturesAndASecondApplication)
{
	struct Case
	{
		const char* signature;
		status_t expected;
	};
	const Case cases[] = {
	    {"application/x-vnd.Good", B_OK},
	    {"Application/X-Vnd.Mixed-Case", B_OK},
	    {"application/", B_BAD_VALUE},
	    {"text/plain", B_BAD_VALUE},
	    {"", B_BAD_VALUE},
	    {nullptr, B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.signature != nullptr ? c.signature : "(null)");
		// Starts at a value no row expects, so a constructor that left it unset would fail the
		// test.
		status_t error = 1;
		BApplication app(c.signature, &error);
		EXPECT_EQ(c.expected, error);
		EXPECT_EQ(c.expected, app.InitCheck());
		// A refused application must leave be_app null. Each object dies at the end of its round,
		// which makes room for the next row.
		EXPECT_EQ(c.expected == B_OK ? &app : nullptr, be_app);
	}

	BApplication first(kSignature);
	BApplication second("application/x-vnd.Second");
	EXPECT_EQ(B_ALREADY_RUNNING, second.InitCheck());
	EXPECT_EQ(&first, be_app);
}

TEST(Application, GetAppInfoNamesTheSignatureAndTheRunningExecutable)
{
	RecordingApp app;
	app_info info;
	ASSERT_EQ(B_OK, app.GetAppInfo(&info));
	EXPECT_STREQ(kSignature, info.signature);
	EXPECT_STREQ(kExecutableName, info.ref.name);
	// Run has not been called; the thread is already the one that built the object.
	EXPECT_EQ(find_thread(nullptr), info.thread);

	BPath path;
	ASSERT_EQ(B_OK, BEntry(&info.ref).GetPath(&path));
	EXPECT_TRUE(same_file(path.Path(), "/proc/self/exe"));
	EXPECT_EQ(B_BAD_VALUE, app.GetAppInfo(nullptr));
}

TEST(Roster, FindsTheRunningApplicationAndRegisteredExecutables)
{
	RecordingApp app;
	entry_ref registered;
	ASSERT_EQ(B_OK, get_ref_for_path("/bin/sh", &registered));
	// The name expected below is "sh", so the ref must keep the name it was made with, even where
	// /bin/sh is a link to another shell.
	ASSERT_EQ(B_OK, BPrivate::register_app_executable("application/x-vnd.Other", registered));

	struct Case
	{
		const char* signature;
		status_t expected;
		const char* name;
	};
	const Case cases[] = {
	    {kSignature, B_OK, kExecutableName},
	    {"APPLICATION/X-VND.CALIDRA-LOOPERTEST", B_OK, kExecutableName},
	    {"application/x-vnd.Other", B_OK, "sh"},
	    {"application/x-vnd.Unknown", B_LAUNCH_FAILED_APP_NOT_FOUND, nullptr},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.signature);
		entry_ref ref;
		EXPECT_EQ(c.expected, be_roster->FindApp(c.signature, &ref));
		if (c.name != nullptr) {
			EXPECT_STREQ(c.name, ref.name);
		}
	}
	entry_ref ref;
	EXPECT_EQ(B_BAD_VALUE, be_roster->FindApp(nullptr, &ref));
	EXPECT_EQ(B_BAD_VALUE, be_roster->FindApp(kSignature, nullptr));

	// Takes back the registration made above, so the signature is unknown again for this test and
	// the ones after it.
	BPrivate::unregister_app_executable("application/x-vnd.Other");
	EXPECT_EQ(B_LAUNCH_FAILED_APP_NOT_FOUND, be_roster->FindApp("application/x-vnd.Other", &ref));
}

TEST(Roster, KnowsNoOwnSignatureWithoutARunningApplication)
{
	entry_ref ref;
	// The signature is found only while an application object with it exists; the test above finds
	// the same one.
	EXPECT_EQ(B_LAUNCH_FAILED_APP_NOT_FOUND, be_roster->FindApp(kSignature, &ref));
	app_info info;
	EXPECT_EQ(B_ERROR, be_roster->GetAppInfo(kSignature, &info));
}

} // namespace
