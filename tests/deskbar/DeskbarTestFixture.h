// A host test on the virtual clock, with its own settings and runtime
// directories, and a way to read what the test item saw.
#ifndef DESKBAR_TEST_FIXTURE_H
#define DESKBAR_TEST_FIXTURE_H

#include "TestItemObservations.h"

#include <ClockFixture.h>
#include <DeskbarHost.h>
#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

class DeskbarTestFixture : public ClockFixture
{
protected:
	void SetUp() override { ASSERT_EQ(mkdir((mDirectory / "run").c_str(), 0700), 0); }

	void TearDown() override { host.Stop(); }

	BPrivate::DeskbarHostOptions Options() const
	{
		BPrivate::DeskbarHostOptions options;
		options.itemsFile = ItemsFile();
		return options;
	}

	// Starts the host on the fixture's files, remembering no items: each test
	// adds those it needs.
	void StartForgetful()
	{
		BPrivate::DeskbarHostOptions options = Options();
		options.rememberItems = false;
		ASSERT_EQ(host.Start(options), B_OK);
	}

	std::string ItemsFile() const { return mDirectory / "items"; }
	const std::string& Directory() const { return mDirectory.Path(); }

	// What the module of the executable at appPath saw; the host loaded it.
	static TestItemObservations Observe(const std::string& appPath = DESKBAR_TEST_APP)
	{
		TestItemObservations seen;
		void* module = dlopen((appPath + "-item.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
		EXPECT_NE(module, nullptr) << "the host has not loaded " << appPath;
		if (module == nullptr)
			return seen;
		auto observe =
		    reinterpret_cast<TestItemObserveFunction>(dlsym(module, kTestItemObserveSymbol));
		if (observe != nullptr)
			observe(&seen);
		dlclose(module);
		return seen;
	}

	BPrivate::DeskbarHost host;

private:
	ScratchDirectory mDirectory{"deskbar-test"};
	ScopedEnvironment mRuntimeDirectory{"XDG_RUNTIME_DIR", (mDirectory / "run").c_str()};
	ScopedEnvironment mConfigHome{"XDG_CONFIG_HOME", (mDirectory / "config").c_str()};
};

#endif // DESKBAR_TEST_FIXTURE_H
