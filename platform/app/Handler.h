// An object that receives messages in the thread of the looper it belongs to.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <atomic>
#include <string>

#include <Archivable.h>

class BLooper;
class BMessage;

class BHandler : public BArchivable
{
public:
	BHandler(const char* name = nullptr);
	// Takes the name from "_name".
	BHandler(BMessage* data);
	// A handler still in a looper takes itself out first.
	virtual ~BHandler();

	static BArchivable* Instantiate(BMessage* data);
	// Adds "_name" when the handler is named.
	virtual status_t Archive(BMessage* data, bool deep = true) const;

	// Unknown messages end here and are dropped: there is no chain of next
	// handlers and no reply to send.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;

	void SetName(const char* name);
	// Null when the handler has no name.
	const char* Name() const;

	// Lock the looper this handler belongs to, and only while it still does.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

private:
	friend class BLooper;
	friend class BMessenger;

	void _Register();
	void _SetLooper(BLooper* looper);

	std::string mName;
	bool mHasName = false;
	std::atomic<BLooper*> mLooper{nullptr};
	int32 mToken = -1;
};

#endif // _HANDLER_H
