/*
 * Shows a modal alert with wrapped text and up to three buttons, and reports which one was chosen.
 * The BAlert constructor collects the labels and creates an AlertView, which wraps the text, lays
 * out the buttons and sizes itself; the window then takes that size. Clicks and the Return key
 * reach _ButtonPressed(), which records the first choice. From there either the blocking Go() is
 * woken through a semaphore and quits the window, or the invoker is sent a message and the window
 * is asked to quit.
 */
#include <Alert.h>

#include <AppDefs.h>
#include <DisplayServer.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>

#include "MenuLook.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

constexpr float kContentWidth = 320;
constexpr float kMargin = 12;
constexpr float kButtonMinWidth = 75;
constexpr float kButtonLabelPadding = 20;
constexpr float kButtonSpacing = 10;
constexpr float kButtonPadding = 10;
constexpr rgb_color kAlertBackground = {216, 216, 216, 255};
constexpr rgb_color kButtonFace = {232, 232, 232, 255};
constexpr rgb_color kButtonPressedFace = {176, 176, 176, 255};
constexpr rgb_color kButtonFrame = {96, 96, 96, 255};
constexpr rgb_color kDefaultButtonFrame = {0, 0, 0, 255};
constexpr rgb_color kTextColor = {0, 0, 0, 255};
// How often a synchronous Go() lets the window that calls it redraw.
constexpr bigtime_t kUpdateInterval = 50000;

} // namespace

// The alert's one view: the text wrapped to the width, the buttons in a row
// at the bottom right, the last of them the default.
class AlertView : public BView
{
public:
	AlertView(BAlert* alert, const char* text);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

	BRect ButtonFrame(int32 index) const { return mButtonFrames[index]; }

private:
	void _WrapText(const char* text);
	void _LayOut();
	float _LabelWidth(int32 index) const;
	int32 _ButtonAt(BPoint where) const;
	void _DrawButton(int32 index);

	BAlert* mAlert;
	std::vector<std::string> mLines;
	std::vector<BRect> mButtonFrames;
	float mLineHeight = 0;
	float mAscent = 0;
	int32 mPressed = -1;
};

AlertView::AlertView(BAlert* alert, const char* text)
    : BView(BRect(0, 0, kContentWidth - 1, 0), "alert", B_FOLLOW_ALL, B_WILL_DRAW), mAlert(alert)
{
	SetViewColor(kAlertBackground);
	font_height metrics;
	GetFontHeight(&metrics);
	mAscent = std::ceil(metrics.ascent);
	mLineHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
	// _LayOut() needs both the line height and the wrapped lines, so it comes last.
	_WrapText(text != nullptr ? text : "");
	_LayOut();
}

void AlertView::_WrapText(const char* text)
{
	const float width = kContentWidth - 2 * kMargin;
	std::string paragraph;
	std::string remaining(text);
	size_t start = 0;
	// The <= gives text ending in a newline one more, blank line, and empty text a single blank
	// one.
	while (start <= remaining.size()) {
		size_t end = remaining.find('\n', start);
		if (end == std::string::npos)
			end = remaining.size();
		paragraph = remaining.substr(start, end - start);
		start = end + 1;
		// Words go on a line while they fit; a word wider than the line
		// stands alone on its own.
		std::string line;
		size_t wordStart = 0;
		bool emptyParagraph = true;
		while (wordStart < paragraph.size()) {
			size_t wordEnd = paragraph.find(' ', wordStart);
			if (wordEnd == std::string::npos)
				wordEnd = paragraph.size();
			const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
			wordStart = wordEnd + 1;
			const std::string candidate = line.empty() ? word : line + " " + word;
			// The limit is 320 - 2 * 12 = 296 pixels. The check for an empty line lets an overlong
			// word through instead of pushing a blank line before it.
			if (!line.empty() && StringWidth(candidate.c_str()) > width) {
				mLines.push_back(line);
				line = word;
			} else {
				line = candidate;
			}
			emptyParagraph = false;
		}
		if (!line.empty() || emptyParagraph)
			mLines.push_back(line);
	}
}

void AlertView::_LayOut()
{
	// With two lines of height 15 the text ends at 42, the buttons cover 54 to 78, and the view's
	// height is set to 90, leaving 12 rows below them.
	const float textBottom = kMargin + mLines.size() * mLineHeight;
	const float buttonHeight = mLineHeight + kButtonPadding;
	const float top = textBottom + kMargin;
	float right = kContentWidth - kMargin;
	mButtonFrames.assign(mAlert->CountButtons(), BRect());
	float widest = 0;
	for (int32 index = 0; index < mAlert->CountButtons(); index++)
		widest = std::max(widest, _LabelWidth(index));
	// Goes from the last button leftwards, starting at 308. A 75-pixel button covers 234 to 308
	// and the next one ends at 223, leaving 10 free pixels between them.
	for (int32 index = mAlert->CountButtons() - 1; index >= 0; index--) {
		float width = _LabelWidth(index);
		// Any other width setting keeps the width of the button's own label.
		if (mAlert->ButtonWidth() == B_WIDTH_AS_USUAL)
			width = std::max(kButtonMinWidth, width);
		else if (mAlert->ButtonWidth() == B_WIDTH_FROM_WIDEST)
			width = widest;
		mButtonFrames[index] = BRect(right - width + 1, top, right, top + buttonHeight - 1);
		right -= width + kButtonSpacing;
	}
	ResizeTo(kContentWidth - 1, top + buttonHeight + kMargin - 1);
}

void AlertView::Draw(BRect)
{
	SetHighColor(kAlertBackground);
	FillRect(Bounds());
	SetHighColor(kTextColor);
	for (size_t line = 0; line < mLines.size(); line++)
		DrawString(mLines[line].c_str(), BPoint(kMargin, kMargin + line * mLineHeight + mAscent));
	for (int32 index = 0; index < mAlert->CountButtons(); index++)
		_DrawButton(index);
}

void AlertView::_DrawButton(int32 index)
{
	const BRect frame = mButtonFrames[index];
	// The last button is the default one, as in KeyDown(); it gets a second frame one pixel inside
	// the first.
	const bool isDefault = index == mAlert->CountButtons() - 1;
	SetHighColor(index == mPressed ? kButtonPressedFace : kButtonFace);
	FillRect(frame);
	SetHighColor(isDefault ? kDefaultButtonFrame : kButtonFrame);
	StrokeRect(frame);
	if (isDefault)
		StrokeRect(frame.InsetByCopy(1, 1));
	const char* label = mAlert->ButtonLabel(index);
	// The + 1 accounts for the inclusive right edge: a 30-pixel label in 234..308 starts at
	// floor(256.5) = 256.
	const float labelLeft = std::floor((frame.left + frame.right + 1 - StringWidth(label)) / 2);
	const float baseline = std::floor(frame.top + (frame.Height() + 1 - mLineHeight) / 2 + mAscent);
	SetHighColor(kTextColor);
	DrawString(label, BPoint(labelLeft, baseline));
}

float AlertView::_LabelWidth(int32 index) const
{
	return std::ceil(StringWidth(mAlert->ButtonLabel(index))) + kButtonLabelPadding;
}

// Returns -1 for a point outside every button, including the gaps between them.
int32 AlertView::_ButtonAt(BPoint where) const
{
	for (size_t index = 0; index < mButtonFrames.size(); index++) {
		if (mButtonFrames[index].Contains(where))
			return static_cast<int32>(index);
	}
	return -1;
}

void AlertView::MouseDown(BPoint where)
{
	mPressed = _ButtonAt(where);
	if (mPressed >= 0) {
		// Asks for pointer events until the button is released, so a release outside the view
		// still reaches MouseUp() and clears mPressed.
		SetMouseEventMask(B_POINTER_EVENTS);
		Invalidate(mButtonFrames[mPressed]);
	}
}

void AlertView::MouseUp(BPoint where)
{
	const int32 pressed = mPressed;
	// Cleared before the redraw is requested, so the button is drawn with its normal face again.
	mPressed = -1;
	if (pressed < 0)
		return;
	Invalidate(mButtonFrames[pressed]);
	// A button counts as pressed when the click ends on it.
	if (_ButtonAt(where) == pressed)
		mAlert->_ButtonPressed(pressed);
}

void AlertView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes >= 1 && bytes[0] == B_RETURN && mAlert->CountButtons() > 0)
		mAlert->_ButtonPressed(mAlert->CountButtons() - 1);
}

} // namespace BPrivate

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, 0, 0), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_CLOSABLE),
      mType(type), mButtonWidth(width)
{
	// Null labels are skipped and later ones move up: with only the first and third given, the
	// third has index 1. The labels must be in place before the view is created, since it lays
	// them out in its constructor.
	for (const char* label : {button0, button1, button2}) {
		if (label != nullptr)
			mButtons.push_back(label);
	}
	mView = new BPrivate::AlertView(this, text);
	const BRect bounds = mView->Bounds();
	ResizeTo(bounds.Width(), bounds.Height());
	// Centred across the screen, a third of the way down.
	const BRect screen = BPrivate::DisplayServer::Default().ScreenFrame();
	// On a screen with right edge 1919, a view of Width() 319 is placed at (1919 - 319) / 2 = 800.
	// The lower bound of 0 keeps the top left corner visible on a small screen.
	MoveTo(std::max(0.0f, std::floor((screen.Width() - bounds.Width()) / 2)),
	       std::max(0.0f, std::floor((screen.Height() - bounds.Height()) / 3)));
	// Added only after the window has its size; the view follows all sides, so resizing the window
	// with it attached would stretch it.
	AddChild(mView);
	// Without focus the view would not receive the Return key.
	mView->MakeFocus();
}

BAlert::~BAlert()
{
	// The alert owns the invoker passed to Go(), so the caller must not delete it.
	delete mInvoker;
	if (mDoneSem >= 0)
		delete_sem(mDoneSem);
}

int32 BAlert::CountButtons() const
{
	return static_cast<int32>(mButtons.size());
}

// The string belongs to the alert; an index out of range gives a null pointer.
const char* BAlert::ButtonLabel(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return nullptr;
	return mButtons[index].c_str();
}

BRect BAlert::_ButtonFrame(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return BRect();
	return mView->ConvertToScreen(mView->ButtonFrame(index));
}

bool BAlert::_IsClosing() const
{
	return mPressed >= 0;
}

button_width BAlert::ButtonWidth() const
{
	return mButtonWidth;
}

alert_type BAlert::Type() const
{
	return mType;
}

// Blocks until a button is chosen and returns its index, or -1 if the semaphore cannot be created.
// The alert quits itself in either case, so the caller must not use it afterwards.
int32 BAlert::Go()
{
	mDoneSem = create_sem(0, "alert");
	if (mDoneSem < 0) {
		Quit();
		return -1;
	}
	// Set before Show(), because a button may be pressed in the window's thread as soon as the
	// alert is visible.
	mSynchronous = true;
	// If the caller is itself a window's thread, that window's loop is stuck here, so the wait is
	// cut into 50 ms slices with a redraw between them. Other threads simply wait.
	BWindow* updating = BPrivate::window_of_calling_thread();
	Show();
	for (;;) {
		const status_t status =
		    updating != nullptr
		        ? acquire_sem_etc(mDoneSem, 1, B_RELATIVE_TIMEOUT, BPrivate::kUpdateInterval)
		        : acquire_sem(mDoneSem);
		if (status == B_OK)
			break;
		if (status == B_TIMED_OUT || status == B_WOULD_BLOCK)
			updating->UpdateIfNeeded();
		else if (status != B_INTERRUPTED)
			break;
	}
	// Copied first, because Quit() destroys the object that holds it.
	const int32 pressed = mPressed;
	if (Lock())
		Quit();
	return pressed;
}

// Returns at once. With a null invoker, or one without a message, a press just closes the alert.
status_t BAlert::Go(BInvoker* invoker)
{
	mInvoker = invoker;
	Show();
	return B_OK;
}

void BAlert::_ButtonPressed(int32 index)
{
	// Only the first press counts; later ones, made before the window has gone, are ignored.
	if (mPressed >= 0)
		return;
	// Stored before the semaphore is released, since Go() reads it as soon as it wakes.
	mPressed = index;
	if (mSynchronous) {
		release_sem(mDoneSem);
		return;
	}
	if (mInvoker != nullptr && mInvoker->Message() != nullptr) {
		// Works on a copy, so the invoker's own message does not gain a "which" field.
		BMessage reply(*mInvoker->Message());
		reply.AddInt32("which", index);
		mInvoker->Invoke(&reply);
	}
	// Quit after the hook that pressed the button has returned.
	PostMessage(B_QUIT_REQUESTED);
}
