// A host test on the virtual clock, with its own settings and runtime
// directories, and a way to read what the test item saw.
#ifndef DESKBAR_TEST_FIXTURE_H
#define DESKBAR_TEST_FIXTURE_H

#include "TestItemObservations.h"

#include <ClockFixture.h>
#include <DeskbarHost.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

class DeskbarTestFixture : public ClockFixture
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/deskbar-test-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		mDirectory = pattern;
		const std::string runtime = mDirectory + "/run";
		ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
		setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (mDirectory + "/config").c_str(), 1);
	}

	void TearDown() override
	{
		host.Stop();
		std::error_code ignored;
		std::filesystem::remove_all(mDirectory, ignored);
	}

	BPrivate::DeskbarHostOptions Options() const
	{
		BPrivate::DeskbarHostOptions options;
		options.itemsFile = ItemsFile();
		return options;
	}

	std::string ItemsFile() const { return mDirectory + "/items"; }
	const std::string& Directory() const { return mDirectory; }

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
	std::string mDirectory;
};

#endif // DESKBAR_TEST_FIXTURE_H
