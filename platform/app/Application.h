// The application object: a looper whose loop runs in the thread that calls
// Run(), reachable process-wide as be_app and be_app_messenger.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <string>

#include <Looper.h>
#include <Messenger.h>
#include <Roster.h>

class BApplication : public BLooper
{
public:
	// The signature is a MIME type of the "application" supertype. A bad
	// signature, or a second application object in the process, leaves
	// InitCheck() failing and be_app untouched.
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	status_t InitCheck() const;
	const char* Signature() const;

	// Runs the message loop in the calling thread until Quit(); the first
	// message it dispatches is B_READY_TO_RUN. Returns the thread's id.
	virtual thread_id Run();
	// Ends the loop; the object lives on until its owner deletes it. From
	// another thread it returns once the loop has ended; before Run() it
	// makes the coming Run() return at once.
	virtual void Quit();
	virtual bool QuitRequested();
	virtual void ReadyToRun();

	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	// Fills info with the running application's signature and executable.
	status_t GetAppInfo(app_info* info) const;

private:
	void _InitData(const char* signature, status_t* error);

	std::string mSignature;
	status_t mInitStatus;
	// The thread that made the object, normally the one that will run it.
	thread_id mMainThread;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif // _APPLICATION_H
