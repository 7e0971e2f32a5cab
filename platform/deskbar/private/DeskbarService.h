// Platform-private: what BDeskbar asks of a Deskbar host that lives in the
// calling process. The host registers itself while it runs, so an item's
// calls are answered directly instead of over the socket.
#ifndef _DESKBAR_SERVICE_H
#define _DESKBAR_SERVICE_H

#include <Deskbar.h>

namespace BPrivate {

class DeskbarService
{
public:
	virtual ~DeskbarService() = default;

	virtual BRect Frame() const = 0;
	virtual deskbar_location Location(bool* isExpanded) const = 0;
	virtual status_t SetLocation(deskbar_location location, bool expanded) = 0;
	virtual bool HasItem(const char* name) const = 0;
	virtual status_t AddItem(const char* executablePath, int32* id) = 0;
	virtual status_t RemoveItem(const char* name) = 0;
};

// At most one service at a time: B_NOT_ALLOWED while another is registered.
[[nodiscard]] status_t register_local_deskbar(DeskbarService* service);
// Returns once no call into the service is still running.
void unregister_local_deskbar(DeskbarService* service);

// Runs call with the registered service and returns true, or returns false
// at once when none is registered. The service stays registered while call runs.
template <typename Call> bool with_local_deskbar(Call&& call);

namespace deskbar_detail {
DeskbarService* acquire_local_deskbar();
void release_local_deskbar();
} // namespace deskbar_detail

template <typename Call> bool with_local_deskbar(Call&& call)
{
	DeskbarService* service = deskbar_detail::acquire_local_deskbar();
	if (service == nullptr)
		return false;
	call(*service);
	deskbar_detail::release_local_deskbar();
	return true;
}

} // namespace BPrivate

#endif // _DESKBAR_SERVICE_H
