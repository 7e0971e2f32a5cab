// A small window with a message and up to three buttons, numbered 0 to 2
// from left to right; the last one is the default, which Return presses.
// Whichever Go() shows it, the alert deletes itself once a button is
// pressed.
#ifndef _ALERT_H
#define _ALERT_H

#include <InterfaceDefs.h>
#include <Window.h>

#include <atomic>
#include <string>
#include <vector>

class BInvoker;

namespace BPrivate {
class AlertView;
}

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

class BAlert : public BWindow
{
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
	       const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
	       alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	// Shows the alert and blocks until a button is pressed, keeping a window
	// that calls it drawn; returns that button's index, -1 if the alert
	// could not be shown.
	int32 Go();
	// Shows the alert and returns at once. When a button is pressed, the
	// invoker (which the alert takes and deletes) sends its message with
	// "which" (int32) set to the button's index; with no invoker nothing is
	// sent.
	status_t Go(BInvoker* invoker);

	int32 CountButtons() const;
	const char* ButtonLabel(int32 index) const;
	// B_WIDTH_AS_USUAL: at least a usual width; B_WIDTH_FROM_WIDEST: all as
	// wide as the widest label needs; B_WIDTH_FROM_LABEL: each as its own.
	button_width ButtonWidth() const;
	alert_type Type() const;

	// Platform-private: the button's frame in screen coordinates, for
	// scripts that press it as a person would.
	BRect _ButtonFrame(int32 index) const;
	// True once a button was pressed: the alert is on its way out.
	bool _IsClosing() const;

private:
	friend class BPrivate::AlertView;

	void _ButtonPressed(int32 index);

	BPrivate::AlertView* mView = nullptr;
	std::vector<std::string> mButtons;
	alert_type mType;
	button_width mButtonWidth;
	BInvoker* mInvoker = nullptr;
	sem_id mDoneSem = -1;
	std::atomic<int32> mPressed{-1};
	bool mSynchronous = false;
};

#endif // _ALERT_H
