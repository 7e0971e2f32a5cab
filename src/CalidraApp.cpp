#include "CalidraApp.h"

#include <AppDefs.h>
#include <Deskbar.h>
#include <Roster.h>

#include "CommonConstants.h"

CalidraApp::CalidraApp() : BApplication(kAppSignature)
{
	BDeskbar deskbar;
	app_info info;
	if (be_app != nullptr)
		be_app->GetAppInfo(&info);
	// Whether the Deskbar already shows the item is its own business: it
	// refuses a second one.
	deskbar.AddItem(&info.ref, nullptr);

	PostMessage(B_QUIT_REQUESTED);
}
