// What the display server gives a desktop backend: each window's kind in the
// scene, input that does not wait for the windows, and backends destroyed
// where they may still call the server.
#include <AppDefs.h>
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <Message.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using BPrivate::DisplayServer;
using BPrivate::HeadlessBackend;
using BPrivate::InputLatch;
using BPrivate::InputWait;
using BPrivate::SceneWindow;
using BPrivate::WindowLayer;

namespace {

struct ShownKind
{
	WindowLayer layer;
	bool bordered;
	bool avoidsFront;
};

class SceneRecorder : public HeadlessBackend
{
public:
	// Scenes may arrive on a window's thread: other threads read them under lock.
	SceneRecorder(std::vector<std::vector<ShownKind>>* presented, std::mutex* lock)
	    : HeadlessBackend(100, 100), mPresented(presented), mLock(lock)
	{
	}

	void Present(const std::vector<SceneWindow>& scene, BRect changed) override
	{
		std::vector<ShownKind> kinds;
		for (const SceneWindow& window : scene)
			kinds.push_back({window.layer, window.bordered, window.avoidsFront});
		{
			std::lock_guard<std::mutex> hold(*mLock);
			mPresented->push_back(kinds);
		}
		HeadlessBackend::Present(scene, changed);
	}

private:
	std::vector<std::vector<ShownKind>>* mPresented;
	std::mutex* mLock;
};

// Keeps every event unhandled until Release(), as a window busy elsewhere.
class BusyWindow : public BPrivate::WindowClient
{
public:
	void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) override
	{
		mEvents.emplace_back(event);
		mLatches.push_back(std::move(done));
	}

	void Release()
	{
		for (const std::shared_ptr<InputLatch>& latch : mLatches) {
			if (latch)
				latch->Done();
		}
		mLatches.clear();
	}

	std::vector<std::unique_ptr<BMessage>> mEvents;
	std::vector<std::shared_ptr<InputLatch>> mLatches;
};

// Calls into the server from another thread while it is destroyed, as a
// backend's own input thread may.
class CallingBackend : public HeadlessBackend
{
public:
	explicit CallingBackend(DisplayServer& server) : HeadlessBackend(10, 10), mServer(server) {}

	~CallingBackend() override
	{
		std::thread input([this] { mServer.GetPointer(nullptr, nullptr); });
		input.join();
	}

private:
	DisplayServer& mServer;
};

} // namespace

TEST(ServerForDesktops, SceneTellsEachWindowsKind)
{
	std::vector<std::vector<ShownKind>> presented;
	std::mutex presentedLock;
	DisplayServer server(std::make_unique<SceneRecorder>(&presented, &presentedLock));
	const int32 tray =
	    server.AddWindow(nullptr, BRect(0, 0, 9, 9), WindowLayer::kFloatingAll, true);
	server.ShowWindow(tray);
	ASSERT_EQ(presented.size(), 1u);
	ASSERT_EQ(presented.back().size(), 1u);
	EXPECT_EQ(presented.back()[0].layer, WindowLayer::kFloatingAll);
	EXPECT_TRUE(presented.back()[0].bordered);
	EXPECT_TRUE(presented.back()[0].avoidsFront);

	server.SetWindowBordered(tray, false);
	ASSERT_EQ(presented.size(), 2u);
	EXPECT_FALSE(presented.back()[0].bordered);
	server.SetWindowBordered(tray, false);
	EXPECT_EQ(presented.size(), 2u) << "nothing changed, nothing to show";

	// A hidden window is shown as it is now when it is shown again.
	const int32 popup = server.AddWindow(nullptr, BRect(0, 10, 9, 19), WindowLayer::kNormal, false);
	server.SetWindowBordered(popup, false);
	EXPECT_EQ(presented.size(), 2u);
	server.ShowWindow(popup);
	ASSERT_EQ(presented.back().size(), 2u);
	EXPECT_EQ(presented.back()[0].layer, WindowLayer::kNormal);
	EXPECT_FALSE(presented.back()[0].bordered);
	EXPECT_FALSE(presented.back()[0].avoidsFront);
}

TEST(ServerForDesktops, InputThatDoesNotWaitReturnsWhileTheWindowIsBusy)
{
	DisplayServer server(std::make_unique<HeadlessBackend>(100, 100));
	auto window = std::make_shared<BusyWindow>();
	const int32 id = server.AddWindow(window, BRect(10, 10, 29, 29), WindowLayer::kNormal, false);
	server.ShowWindow(id);

	// Each of these would wait for Release() forever if it waited.
	server.MovePointer(BPoint(15, 15), InputWait::kNoWait);
	server.PressButtons(DisplayServer::kPrimaryButton, InputWait::kNoWait);
	server.ReleaseButtons(DisplayServer::kPrimaryButton, InputWait::kNoWait);
	ASSERT_EQ(window->mEvents.size(), 3u);
	EXPECT_EQ(window->mEvents[0]->what, B_MOUSE_MOVED);
	EXPECT_EQ(window->mEvents[1]->what, B_MOUSE_DOWN);
	EXPECT_EQ(window->mEvents[2]->what, B_MOUSE_UP);
	BPoint where;
	uint32 buttons = 99;
	server.GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(15, 15));
	EXPECT_EQ(buttons, 0u);
	window->Release();
}

TEST(ServerForDesktops, OldBackendIsDestroyedOutsideTheServersLock)
{
	DisplayServer server(std::make_unique<HeadlessBackend>(10, 10));
	ASSERT_EQ(server.SetBackend(std::make_unique<CallingBackend>(server)), B_OK);
	ASSERT_EQ(server.SetBackend(std::make_unique<HeadlessBackend>(20, 20)), B_OK);
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 19, 19));

	auto last = std::make_unique<DisplayServer>(std::make_unique<HeadlessBackend>(10, 10));
	ASSERT_EQ(last->SetBackend(std::make_unique<CallingBackend>(*last)), B_OK);
	last.reset();
}

// A desktop draws borders only for windows whose look has one.
TEST(ServerForDesktops, WindowsTellTheServerWhetherTheirLookHasABorder)
{
	std::vector<std::vector<ShownKind>> presented;
	std::mutex presentedLock;
	ASSERT_EQ(DisplayServer::Default().SetBackend(
	              std::make_unique<SceneRecorder>(&presented, &presentedLock)),
	          B_OK);
	struct Case
	{
		window_look look;
		bool bordered;
	};
	for (const Case& c : {Case{B_NO_BORDER_WINDOW_LOOK, false}, Case{B_TITLED_WINDOW_LOOK, true}}) {
		SCOPED_TRACE(c.look);
		BWindow* window = new BWindow(BRect(0, 0, 9, 9), "look", c.look, B_FLOATING_ALL_WINDOW_FEEL,
		                              B_NOT_CLOSABLE);
		window->Show();
		std::vector<ShownKind> last;
		{
			std::lock_guard<std::mutex> hold(presentedLock);
			ASSERT_FALSE(presented.empty());
			last = presented.back();
		}
		ASSERT_EQ(last.size(), 1u);
		EXPECT_EQ(last[0].bordered, c.bordered);
		window->Lock();
		window->Quit();
	}
}
