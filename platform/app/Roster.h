// The roster answers which executable carries an application signature.
//
// The running application knows its own executable. Other executables have
// no registrar to announce them here, so platform code that knows where an
// application lives (the Deskbar host knows which item it loaded) registers
// it with BPrivate::register_app_executable.
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Entry.h>
#include <OS.h>

#ifndef B_MIME_TYPE_LENGTH
#define B_MIME_TYPE_LENGTH 241
#endif

typedef int32 team_id;
typedef int32 port_id;

struct app_info
{
	app_info();
	~app_info();

	thread_id thread;
	team_id team;
	// This platform has no kernel ports: always -1.
	port_id port;
	// Launch flags are not kept: always 0.
	uint32 flags;
	entry_ref ref;
	char signature[B_MIME_TYPE_LENGTH];
};

class BRoster
{
public:
	BRoster();
	~BRoster();

	// Signatures compare without regard to case, as MIME types do.
	// B_BAD_VALUE for null arguments, B_LAUNCH_FAILED_APP_NOT_FOUND for a
	// signature that is neither the running application's nor registered.
	status_t FindApp(const char* mimeType, entry_ref* app) const;
	// Only the running application is known: B_ERROR for any other.
	status_t GetAppInfo(const char* signature, app_info* info) const;
};

extern const BRoster* be_roster;

// Platform-private, not part of the classic API. Thread-safe.
namespace BPrivate {

// Makes FindApp(signature) answer with this executable; replaces an earlier
// registration of the signature. B_BAD_VALUE for a null or empty argument.
status_t register_app_executable(const char* signature, const entry_ref& executable);
void unregister_app_executable(const char* signature);

// The calling process's own executable (/proc/self/exe).
status_t get_own_executable_ref(entry_ref* ref);

} // namespace BPrivate

#endif // _ROSTER_H
