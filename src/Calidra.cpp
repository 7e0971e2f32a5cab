// The two lives of the executable: started, it installs itself in the Deskbar
// and quits; loaded by the Deskbar, it makes the tray view.
#include <View.h>

#include <CalidraVersion.h>

#include <cstdio>
#include <cstring>

#include "CalidraApp.h"
#include "SensorView.h"

namespace {

// The frame the Deskbar first receives: 64 x 16 pixels, until the view's
// first layout sizes it to its temperatures.
constexpr int32 kInitialWidth = 63;
constexpr int32 kInitialHeight = 15;

constexpr int kExitUsage = 2;

constexpr char kUsage[] = R"(Usage: calidra [OPTION]
Calidra, a tray monitor of motherboard temperatures and fans: started, it adds
itself to the Deskbar, starting the Deskbar when none runs, and quits.

  --help     show this help and exit
  --version  show the version and exit

Settings live in $XDG_CONFIG_HOME/Calidra (default ~/.config/Calidra).
)";

} // namespace

extern "C" BView* instantiate_deskbar_item()
{
	return new SensorView(kInitialWidth, kInitialHeight);
}

int main(int argc, char** argv)
{
	// What a shell user asks of the program is answered before it becomes
	// an application.
	if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
		std::printf("calidra %s\n", kCalidraVersion);
		return 0;
	}
	if (argc == 2) {
		std::fprintf(stderr, "calidra: unknown argument '%s'\nTry 'calidra --help'.\n", argv[1]);
		return kExitUsage;
	}
	if (argc > 2) {
		std::fputs("calidra: too many arguments\nTry 'calidra --help'.\n", stderr);
		return kExitUsage;
	}

	CalidraApp* app = new CalidraApp;
	app->Run();
	delete app;
	return 0;
}
