// Shared by the view and window tests: a fresh headless screen on the
// virtual clock for every test, a view that logs its hooks, and the pixels
// the display server shows.
#ifndef CALIDRA_TESTS_WINDOW_TEST_SUPPORT_H
#define CALIDRA_TESTS_WINDOW_TEST_SUPPORT_H

#include <Bitmap.h>
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <ClockFixture.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class ScreenFixture : public ClockFixture
{
protected:
	static constexpr int32 kScreenWidth = 200;
	static constexpr int32 kScreenHeight = 150;

	void SetUp() override
	{
		// Fails while an earlier test left a window behind.
		ASSERT_EQ(server().SetBackend(
		              std::make_unique<BPrivate::HeadlessBackend>(kScreenWidth, kScreenHeight)),
		          B_OK);
	}

	static BPrivate::DisplayServer& server() { return BPrivate::DisplayServer::Default(); }

	// Shows the window and waits until it has drawn itself.
	static void ShowAndSettle(BWindow* window)
	{
		window->Show();
		BPrivate::wait_for_looper_idle(window);
	}

	static void QuitWindow(BWindow* window)
	{
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}

	static std::unique_ptr<BBitmap> ToBitmap(const BPrivate::Surface& surface)
	{
		auto bitmap = std::make_unique<BBitmap>(
		    BRect(0, 0, surface.Width() - 1, surface.Height() - 1), B_RGBA32);
		for (int32 y = 0; y < surface.Height(); y++) {
			memcpy(static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow(), surface.Row(y),
			       surface.BytesPerRow());
		}
		return bitmap;
	}

	// What the server holds of the window, alpha included.
	static std::unique_ptr<BBitmap> ShownPixels(const BWindow* window)
	{
		BPrivate::Surface content;
		EXPECT_EQ(server().ReadWindow(window->_ServerToken(), &content), B_OK);
		return ToBitmap(content);
	}

	static std::unique_ptr<BBitmap> ScreenPixels()
	{
		BPrivate::Surface screen;
		EXPECT_EQ(server().ReadScreen(&screen), B_OK);
		return ToBitmap(screen);
	}
};

// Logs its mouse hooks and drops as "name hook x,y" in view coordinates.
class LoggingView : public BView
{
public:
	LoggingView(BRect frame, const char* name, std::vector<std::string>* log,
	            uint32 flags = B_WILL_DRAW)
	    : BView(frame, name, B_FOLLOW_NONE, flags), mLog(log)
	{
	}

	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override
	{
		static const char* const kTransits[] = {"entered", "inside", "exited", "outside"};
		_Log(std::string(transit < 4 ? kTransits[transit] : "?") + (drag ? "+drag" : ""), where);
	}

	void MouseDown(BPoint where) override { _Log("down", where); }
	void MouseUp(BPoint where) override { _Log("up", where); }

	void MessageReceived(BMessage* message) override
	{
		if (!message->WasDropped()) {
			BView::MessageReceived(message);
			return;
		}
		BPoint offset(-1, -1);
		const BPoint point = message->DropPoint(&offset);
		_Log("dropped@screen", point);
	}

private:
	void _Log(const std::string& what, BPoint where)
	{
		mLog->push_back(std::string(Name()) + " " + what + " " +
		                std::to_string(static_cast<int>(where.x)) + "," +
		                std::to_string(static_cast<int>(where.y)));
	}

	std::vector<std::string>* mLog;
};

#endif // CALIDRA_TESTS_WINDOW_TEST_SUPPORT_H
