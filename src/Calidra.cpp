// The two lives of the executable: started, it installs itself in the Deskbar
// and quits; loaded by the Deskbar, it makes the tray view.
#include <View.h>

#include "CalidraApp.h"
#include "SensorView.h"

namespace {

// The frame the Deskbar first receives: 64 x 16 pixels, until the view's
// first layout sizes it to its temperatures.
constexpr int32 kInitialWidth = 63;
constexpr int32 kInitialHeight = 15;

} // namespace

extern "C" BView* instantiate_deskbar_item()
{
	return new SensorView(kInitialWidth, kInitialHeight);
}

int main()
{
	CalidraApp* app = new CalidraApp;
	app->Run();
	delete app;
	return 0;
}
