// Alerts on the headless screen: a window with the text wrapped to its
// width and its buttons, pressed by a click or by Return, that deletes
// itself whichever Go() showed it.
#include <Alert.h>
#include <Invoker.h>
#include <Looper.h>

#include "MessageTarget.h"
#include "WindowTestSupport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// An alert deletes itself once it is answered, so a test that watches it go makes a BMessenger
// first and asks that, never the raw pointer, after the press.
class AlertTest : public ScreenFixture
{
protected:
	// Polls without a time limit, so an alert that stays up hangs the test instead of failing it.
	// The messenger must be made while the alert still exists.
	static void WaitUntilGone(const BMessenger& alert)
	{
		while (alert.IsValid())
			std::this_thread::yield();
	}

	// Presses and releases at the button's centre, rounded down to a whole pixel: edges 10 and 85
	// give 47.5, so 47. The alert may be gone as soon as the button is released, so callers must
	// not touch the pointer afterwards.
	static void ClickButton(BAlert* alert, int32 index)
	{
		const BRect frame = alert->_ButtonFrame(index);
		server().MovePointer(BPoint(std::floor((frame.left + frame.right) / 2),
		                            std::floor((frame.top + frame.bottom) / 2)));
		server().PressButtons(B_PRIMARY_MOUSE_BUTTON);
		server().ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
	}

	// Each reply's command and "which".
	std::vector<std::pair<uint32, int32>> Replies() const
	{
		std::vector<std::pair<uint32, int32>> replies;
		for (const BMessage& message : mTarget.Delivered()) {
			// Stays -1 when a message carries no "which", so a reply lacking it cannot pass for
			// button 0.
			int32 which = -1;
			message.FindInt32("which", &which);
			replies.emplace_back(message.what, which);
		}
		return replies;
	}

	MessageTarget mTarget;
	RecordingHandler* mHandler = mTarget.Handler();
};

TEST_F(AlertTest, AClickedButtonSendsItsIndexAndTheAlertGoes)
{
	auto* alert = new BAlert("Question", "Keep it?", "No", "Maybe", "Yes");
	const BMessenger messenger(alert);
	ASSERT_EQ(alert->Go(new BInvoker(new BMessage('answ'), mHandler)), B_OK);
	// Showing the alert runs in its own looper; waiting for that to settle lets the checks below
	// see the finished window.
	BPrivate::wait_for_looper_idle(alert);
	EXPECT_EQ(server().VisibleWindows().front(), alert->_ServerToken());
	EXPECT_STREQ(alert->Title(), "Question");
	EXPECT_LT(alert->_ButtonFrame(0).right, alert->_ButtonFrame(1).left);
	EXPECT_LT(alert->_ButtonFrame(1).right, alert->_ButtonFrame(2).left);

	ClickButton(alert, 1);
	WaitUntilGone(messenger);
	EXPECT_TRUE(server().VisibleWindows().empty());
	// Buttons count from 0 at the left, so "Maybe" replies with 1.
	const std::vector<std::pair<uint32, int32>> expected = {{'answ', 1}};
	EXPECT_EQ(Replies(), expected);
}

TEST_F(AlertTest, ReturnPressesTheLastButtonAndGoWithoutInvokerSendsNothing)
{
	auto* alert = new BAlert("About", "Calidra", "OK");
	const BMessenger messenger(alert);
	ASSERT_EQ(alert->Go(nullptr), B_OK);
	BPrivate::wait_for_looper_idle(alert);
	// A press that ends off the button presses nothing.
	const BRect frame = alert->_ButtonFrame(0);
	server().MovePointer(BPoint(frame.left + 2, frame.top + 2));
	server().PressButtons(B_PRIMARY_MOUSE_BUTTON);
	server().MovePointer(BPoint(frame.left - 5, frame.top - 5));
	server().ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(messenger.IsValid());

	// The only button is also the last one, so Return presses it.
	server().TypeKey(0x47, "\n");
	WaitUntilGone(messenger);
	EXPECT_TRUE(Replies().empty());
}

TEST_F(AlertTest, TextWrapsToTheAlertsWidthParagraphByParagraph)
{
	auto* shortAlert = new BAlert("Short", "One line.", "OK");
	auto* longAlert = new BAlert("Long",
	                             "A first paragraph long enough that it cannot fit on one line of "
	                             "the alert.\n\nA second paragraph.",
	                             "OK");
	const BRect shortFrame = shortAlert->Frame();
	const BRect longFrame = longAlert->Frame();
	EXPECT_EQ(shortFrame.Width(), longFrame.Width());
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	// At 12 pixels this is 11.14 + 2.83 + 0 = 13.97, rounded up to 14, so the taller alert gains
	// 42 pixels.
	const float line = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
	// Two wrapped lines, an empty one and the second paragraph: three more.
	EXPECT_EQ(longFrame.Height() - shortFrame.Height(), 3 * line);
	// Neither alert was shown, so no press will delete them and the test must quit them itself.
	shortAlert->Quit();
	longAlert->Quit();
}

TEST_F(AlertTest, ButtonWidthsFollowTheAskedRule)
{
	struct Case
	{
		button_width rule;
		bool usualWidth;
		bool sameWidths;
	};
	const Case cases[] = {
	    {B_WIDTH_AS_USUAL, true, true},
	    {B_WIDTH_FROM_WIDEST, false, true},
	    {B_WIDTH_FROM_LABEL, false, false},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.rule);
		auto* alert = new BAlert("Widths", "Short labels.", "OK", "Cancel", nullptr, test.rule);
		// BRect edges are inclusive, so Width() is one less than the pixel count: edges 0 and 74
		// make 75 pixels.
		const float ok = alert->_ButtonFrame(0).Width() + 1;
		const float cancel = alert->_ButtonFrame(1).Width() + 1;
		EXPECT_EQ(ok == 75 && cancel == 75, test.usualWidth) << ok << " " << cancel;
		EXPECT_EQ(ok == cancel, test.sameWidths) << ok << " " << cancel;
		alert->Quit();
	}
}

TEST_F(AlertTest, SynchronousGoReturnsThePressedButton)
{
	std::atomic<BAlert*> shown = nullptr;
	// No button has index -2, so this value shows that Go() has not returned yet.
	std::atomic<int32> pressed = -2;
	// A new window is locked by the thread that made it, the one to call Go().
	std::thread caller([&] {
		auto* alert = new BAlert("Question", "Which?", "Left", "Right");
		shown = alert;
		pressed = alert->Go();
	});
	// The caller stores the pointer before Go() shows the window, so once a window is visible the
	// pointer is set.
	while (server().VisibleWindows().empty())
		std::this_thread::yield();
	BAlert* alert = shown;
	BPrivate::wait_for_looper_idle(alert);
	EXPECT_EQ(pressed, -2);
	ClickButton(alert, 0);
	// Joining proves that Go() returned and that its result is stored before it is read.
	caller.join();
	EXPECT_EQ(pressed, 0);
	EXPECT_TRUE(server().VisibleWindows().empty());
}

} // namespace
