// The item moving between the panels in auto as they come and go: a system
// tray of the test's own (on an X server of the test's own) and a
// StatusNotifierWatcher of the test's own (on a session bus of its own),
// the host in this process with its windows on the virtual screen. Each
// move is waited for as the host tells it, and says its one line.
#include <FakeWatcher.h>
#include <FileText.h>
#include <PrivateSessionBus.h>
#include <ScopedEnvironment.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DesktopSession.h"
#include "FakeTray.h"
#include "ItemFixture.h"

using BPrivate::PanelMode;

namespace {

constexpr int kDockTimeoutMs = 10000;
constexpr int kIconHeight = 22;
// What lxqt-panel's and tint2's trays give any icon.
constexpr int kNarrowSide = 24;

class PanelMovesTest : public ItemFixture
{
protected:
	void SetUp() override
	{
		ItemFixture::SetUp();
		const std::string program = desktop::FindProgram("Xvfb");
		if (program.empty())
			GTEST_SKIP() << "needs Xvfb";
		ASSERT_TRUE(mBus.Ready()) << "no dbus-daemon";
		mDisplay = mXvfb.Start(program, 800, 200, Directory() + "/xvfb.log");
		ASSERT_FALSE(mDisplay.empty()) << "Xvfb did not start";
		mDisplayVariable = std::make_unique<ScopedEnvironment>("DISPLAY", mDisplay.c_str());
		// The host's lines, read as it writes them.
		mSaidPath = Directory() + "/stderr";
		std::fflush(stderr);
		mStderr = dup(STDERR_FILENO);
		const int said = open(mSaidPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		ASSERT_GE(said, 0);
		dup2(said, STDERR_FILENO);
		close(said);
	}

	void TearDown() override
	{
		StopHost();
		if (mStderr >= 0) {
			std::fflush(stderr);
			dup2(mStderr, STDERR_FILENO);
			close(mStderr);
		}
		if (HasFailure() && !mSaidPath.empty())
			std::cerr << "The host wrote:\n" << file_text(mSaidPath);
		ItemFixture::TearDown();
	}

	void StartInAuto()
	{
		BPrivate::DeskbarHostOptions options;
		options.panel = PanelMode::kAuto;
		options.busAddress = mBus.Address();
		StartHost(options);
		AddItem();
	}

	// The size the strip asks the tray for.
	BPoint StripSize()
	{
		BWindow* tray = host().TrayWindow();
		if (!tray->Lock())
			return BPoint(0, 0);
		const BPoint size(tray->Bounds().IntegerWidth() + 1, tray->Bounds().IntegerHeight() + 1);
		tray->Unlock();
		return size;
	}

	int StripWidth() { return static_cast<int>(StripSize().x); }

	// Takes the icon's next dock request and embeds it at that size.
	testing::AssertionResult Dock(FakeTray& tray, int width, int height)
	{
		const FakeTray::DockRequest request = tray.WaitForDock(kDockTimeoutMs);
		if (!request.received)
			return testing::AssertionFailure() << "no dock request";
		tray.Embed(request.window, 0, width, height);
		return testing::AssertionSuccess();
	}

	// The host said where it went, one line more, and is there.
	testing::AssertionResult MovesTo(PanelMode mode, const std::string& notice)
	{
		mExpected.push_back("deskbar: " + notice);
		if (!eventually([&] { return Notices() == mExpected; }))
			return testing::AssertionFailure() << "the host never said \"" << notice << "\"";
		if (host().Panel() != mode)
			return testing::AssertionFailure()
			       << "in mode " << BPrivate::panel_mode_name(host().Panel()) << ", not "
			       << BPrivate::panel_mode_name(mode);
		return testing::AssertionSuccess();
	}

	// The host's lines about where it is, in order.
	std::vector<std::string> Notices() const
	{
		std::istringstream said(file_text(mSaidPath));
		std::vector<std::string> notices;
		for (std::string line; std::getline(said, line);) {
			if (line.find("deskbar: in the panel") == 0 || line.find("deskbar: own window") == 0)
				notices.push_back(line);
		}
		return notices;
	}

	static std::string Size(int width, int height)
	{
		return std::to_string(width) + "x" + std::to_string(height);
	}

	PrivateSessionBus mBus;
	FakeWatcher mWatcher{mBus.Address()};
	desktop::Xvfb mXvfb;
	std::string mDisplay;
	std::unique_ptr<ScopedEnvironment> mDisplayVariable;
	std::string mSaidPath;
	int mStderr = -1;
	std::vector<std::string> mExpected;
};

} // namespace

// No panel at the start: the own window. A tray that starts later is
// joined; one that goes returns the item to its window; a new one takes it
// again.
TEST_F(PanelMovesTest, ATrayThatComesLaterIsJoinedAndOneThatGoesGivesTheItemBack)
{
	StartInAuto();
	ASSERT_TRUE(MovesTo(PanelMode::kWindow, "own window at right-top (no panel tray found)"));
	const int strip = StripWidth();

	// Docked at the size the tray gave, not the size asked.
	auto tray = std::make_unique<FakeTray>(mDisplay);
	ASSERT_TRUE(tray->Owns());
	ASSERT_TRUE(Dock(*tray, strip + 3, kIconHeight));
	ASSERT_TRUE(MovesTo(PanelMode::kXEmbed,
	                    "in the panel's tray (XEmbed, " + Size(strip + 3, kIconHeight) + ")"));
	EXPECT_FALSE(TrayOnScreen());

	tray->Vanish();
	ASSERT_TRUE(MovesTo(PanelMode::kWindow, "own window at right-top (no panel tray found)"));
	EXPECT_TRUE(TrayOnScreen());

	tray = std::make_unique<FakeTray>(mDisplay);
	ASSERT_TRUE(Dock(*tray, strip, kIconHeight));
	ASSERT_TRUE(MovesTo(PanelMode::kXEmbed,
	                    "in the panel's tray (XEmbed, " + Size(strip, kIconHeight) + ")"));
	EXPECT_FALSE(TrayOnScreen());
}

// A tray that gives the strip too narrow a size leaves it to the watcher;
// the watcher going hands it back to the tray, cropped, not to nothing, and
// one coming back takes it again.
TEST_F(PanelMovesTest, ATrayTooNarrowLeavesTheStripToTheWatcher)
{
	FakeTray tray(mDisplay);
	ASSERT_TRUE(tray.Owns());
	mWatcher.Appear();
	StartInAuto();
	ASSERT_GT(StripWidth(), kNarrowSide);
	const std::string strip =
	    Size(static_cast<int>(StripSize().x), static_cast<int>(StripSize().y));
	const std::string narrow = Size(kNarrowSide, kNarrowSide);

	ASSERT_TRUE(Dock(tray, kNarrowSide, kNarrowSide));
	ASSERT_TRUE(MovesTo(PanelMode::kSni, "in the panel as a StatusNotifierItem (the tray gave " +
	                                         narrow + "; the strip needs " + strip + ")"));
	EXPECT_TRUE(eventually([&] { return !mWatcher.Registered().empty(); }))
	    << "the item never registered with the watcher";
	EXPECT_FALSE(TrayOnScreen());

	mWatcher.Vanish();
	ASSERT_TRUE(Dock(tray, kNarrowSide, kNarrowSide)) << "the tray was not asked again";
	ASSERT_TRUE(MovesTo(PanelMode::kXEmbed, "in the panel's tray (XEmbed, " + narrow +
	                                            "; the strip needs " + strip + ")"));
	EXPECT_FALSE(TrayOnScreen());

	// A watcher that comes takes the strip from the cropping tray.
	mWatcher.Appear();
	ASSERT_TRUE(MovesTo(PanelMode::kSni, "in the panel as a StatusNotifierItem (the tray gave " +
	                                         narrow + "; the strip needs " + strip + ")"));
	EXPECT_TRUE(eventually([&] { return mWatcher.Registered().size() == 2; }));
}

// A tray that goes leaves the item to the watcher there, and a tray that
// comes back takes it from the watcher again.
TEST_F(PanelMovesTest, ATrayThatGoesLeavesTheItemToTheWatcherAndOneThatComesTakesItBack)
{
	auto tray = std::make_unique<FakeTray>(mDisplay);
	mWatcher.Appear();
	StartInAuto();
	const int strip = StripWidth();
	const std::string docked = "in the panel's tray (XEmbed, " + Size(strip, kIconHeight) + ")";
	ASSERT_TRUE(Dock(*tray, strip, kIconHeight));
	ASSERT_TRUE(MovesTo(PanelMode::kXEmbed, docked));
	EXPECT_TRUE(mWatcher.Registered().empty()) << "the item is in the tray and on the watcher";

	tray->Vanish();
	ASSERT_TRUE(MovesTo(PanelMode::kSni, "in the panel as a StatusNotifierItem"));
	EXPECT_TRUE(eventually([&] { return mWatcher.Registered().size() == 1; }));
	EXPECT_FALSE(TrayOnScreen());

	tray = std::make_unique<FakeTray>(mDisplay);
	ASSERT_TRUE(Dock(*tray, strip, kIconHeight));
	ASSERT_TRUE(MovesTo(PanelMode::kXEmbed, docked));
	EXPECT_FALSE(TrayOnScreen());
}
