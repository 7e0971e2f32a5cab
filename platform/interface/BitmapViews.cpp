// The views part of BBitmap: a bitmap that accepts views gets a hidden
// window of its own on first use, whose views draw into the bitmap and whose
// lock is the bitmap's lock. The window never runs a thread.
#include <Bitmap.h>

#include <cstdio>
#include <mutex>

#include <Message.h>
#include <View.h>
#include <Window.h>

namespace BPrivate {

class OffscreenViewHost : public BitmapViewHost
{
public:
	explicit OffscreenViewHost(BBitmap* bitmap) : mWindow(new BWindow(bitmap))
	{
		// A new looper belongs to its maker; the bitmap's users lock it.
		mWindow->Unlock();
	}

	~OffscreenViewHost() override
	{
		// Views detach with the lock held, as everywhere else.
		if (mWindow->Lock())
			delete mWindow;
	}

	status_t ArchiveChildren(BMessage* into, bool deep) const override
	{
		status_t status = B_OK;
		for (int32 i = 0; status == B_OK && i < mWindow->CountChildren(); i++) {
			BMessage child;
			status = mWindow->ChildAt(i)->Archive(&child, deep);
			if (status == B_OK)
				status = into->AddMessage("_views", &child);
		}
		return status;
	}

	BWindow* Window() const { return mWindow; }

private:
	BWindow* mWindow;
};

} // namespace BPrivate

using BPrivate::OffscreenViewHost;

namespace {

// Guards making a bitmap's host: two threads may lock a new bitmap at once.
std::mutex sHostLock;

BWindow* host_window(const std::unique_ptr<BPrivate::BitmapViewHost>& host)
{
	return host ? static_cast<OffscreenViewHost*>(host.get())->Window() : nullptr;
}

} // namespace

void BBitmap::AddChild(BView* view)
{
	BWindow* window;
	{
		std::lock_guard guard(sHostLock);
		if (!mViewHost && mInitStatus == B_OK && (mFlags & B_BITMAP_ACCEPTS_VIEWS) != 0)
			mViewHost = std::make_unique<OffscreenViewHost>(this);
		window = host_window(mViewHost);
	}
	if (window == nullptr) {
		fprintf(stderr, "BBitmap::AddChild: the bitmap does not accept views\n");
		return;
	}
	if (window->Lock()) {
		window->AddChild(view);
		window->Unlock();
	}
}

bool BBitmap::RemoveChild(BView* view)
{
	BWindow* window;
	{
		std::lock_guard guard(sHostLock);
		window = host_window(mViewHost);
	}
	if (window == nullptr || !window->Lock())
		return false;
	const bool removed = window->RemoveChild(view);
	window->Unlock();
	return removed;
}

int32 BBitmap::CountChildren() const
{
	std::lock_guard guard(sHostLock);
	BWindow* window = host_window(mViewHost);
	return window != nullptr ? window->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
	std::lock_guard guard(sHostLock);
	BWindow* window = host_window(mViewHost);
	return window != nullptr ? window->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
	std::lock_guard guard(sHostLock);
	BWindow* window = host_window(mViewHost);
	return window != nullptr ? window->FindView(name) : nullptr;
}

bool BBitmap::Lock()
{
	BWindow* window;
	{
		std::lock_guard guard(sHostLock);
		if (!mViewHost && mInitStatus == B_OK && (mFlags & B_BITMAP_ACCEPTS_VIEWS) != 0)
			mViewHost = std::make_unique<OffscreenViewHost>(this);
		window = host_window(mViewHost);
	}
	return window != nullptr && window->Lock();
}

void BBitmap::Unlock()
{
	BWindow* window;
	{
		std::lock_guard guard(sHostLock);
		window = host_window(mViewHost);
	}
	if (window != nullptr)
		window->Unlock();
}

bool BBitmap::IsLocked() const
{
	std::lock_guard guard(sHostLock);
	BWindow* window = host_window(mViewHost);
	return window != nullptr && window->IsLocked();
}
