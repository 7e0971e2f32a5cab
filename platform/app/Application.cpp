/*
 * Sets up the process's application object and runs its message loop in the calling thread.
 * Construction checks the signature, publishes the object in be_app and queues B_READY_TO_RUN, or
 * records an error that Run() later returns instead of looping. The loop, queue and lock are
 * BLooper's; DispatchMessage picks out the first message for ReadyToRun() and passes the rest
 * down.
 */
#include <Application.h>

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <AppDefs.h>
#include <Message.h>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

constexpr char kApplicationSupertype[] = "application/";

bool is_application_signature(const char* signature)
{
	if (signature == nullptr)
		return false;
	const size_t length = strlen(signature);
	const size_t prefixLength = sizeof(kApplicationSupertype) - 1;
	// The prefix has 12 characters, so "application/" alone fails and "application/x" passes. The
	// upper bound leaves room for the terminator in a B_MIME_TYPE_LENGTH buffer.
	return length > prefixLength && length < B_MIME_TYPE_LENGTH &&
	       strncasecmp(signature, kApplicationSupertype, prefixLength) == 0;
}

} // namespace

BApplication::BApplication(const char* signature) : BLooper(signature)
{
	_InitData(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper(signature)
{
	_InitData(signature, error);
}

BApplication::~BApplication()
{
	// An object whose construction was refused must not clear the globals that belong to the first
	// one.
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

status_t BApplication::InitCheck() const
{
	return mInitStatus;
}

const char* BApplication::Signature() const
{
	return mSignature.c_str();
}

thread_id BApplication::Run()
{
	if (mInitStatus != B_OK)
		return mInitStatus;
	_RunLoopInCallingThread();
	return Thread();
}

void BApplication::Quit()
{
	const thread_id loopThread = Thread();
	// Thread() is -1 before Run(), and the loop's own thread cannot wait for itself, so both cases
	// just set the end flag.
	if (loopThread < 0 || loopThread == find_thread(nullptr)) {
		_EndLoop();
		return;
	}
	_PostQuitAndWait();
}

bool BApplication::QuitRequested()
{
	return true;
}

void BApplication::ReadyToRun()
{
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_READY_TO_RUN && handler == this) {
		ReadyToRun();
		return;
	}
	BLooper::DispatchMessage(message, handler);
}

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	status_t status = BPrivate::get_own_executable_ref(&info->ref);
	if (status != B_OK)
		return status;
	// Before Run() there is no loop thread yet, so the constructing thread stands in.
	info->thread = Thread() >= 0 ? Thread() : mMainThread;
	info->team = getpid();
	info->port = -1;
	info->flags = 0;
	strncpy(info->signature, mSignature.c_str(), B_MIME_TYPE_LENGTH - 1);
	info->signature[B_MIME_TYPE_LENGTH - 1] = '\0';
	return B_OK;
}

void BApplication::_InitData(const char* signature, status_t* error)
{
	mMainThread = find_thread(nullptr);
	if (!is_application_signature(signature)) {
		mInitStatus = B_BAD_VALUE;
	} else if (be_app != nullptr) {
		mInitStatus = B_ALREADY_RUNNING;
	} else {
		mSignature = signature;
		mInitStatus = B_OK;
		be_app = this;
		be_app_messenger = BMessenger(this);
		// Queued now, so it comes before anything a subclass's constructor posts.
		PostMessage(B_READY_TO_RUN);
	}
	if (error != nullptr)
		*error = mInitStatus;
}
