#include <Alert.h>

#include <Invoker.h>

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : BWindow(BRect(0, 0, 0, 0), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE),
      mType(type)
{
	(void)text;
	for (const char* label : {button0, button1, button2}) {
		if (label != nullptr)
			mButtons.push_back(label);
	}
}

BAlert::~BAlert()
{
	delete mInvoker;
}

int32 BAlert::CountButtons() const
{
	return static_cast<int32>(mButtons.size());
}

const char* BAlert::ButtonLabel(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return nullptr;
	return mButtons[index].c_str();
}

alert_type BAlert::Type() const
{
	return mType;
}

// Interim: the alert's window is not in yet; it closes at once as if its
// default button had been pressed.
int32 BAlert::Go()
{
	const int32 pressed = CountButtons() - 1;
	Quit();
	return pressed;
}

status_t BAlert::Go(BInvoker* invoker)
{
	mInvoker = invoker;
	Quit();
	return B_OK;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	BWindow::DispatchMessage(message, handler);
}

void BAlert::_ButtonPressed(int32 index)
{
	mPressed = index;
}
