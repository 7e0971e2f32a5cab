// A display without a desktop: the screen is a picture in memory, composed
// from the windows' red, green and blue (the screen has no alpha), with the
// desktop colour where no window is.
#ifndef _HEADLESS_BACKEND_H
#define _HEADLESS_BACKEND_H

#include <DisplayBackend.h>
#include <GraphicsDefs.h>
#include <Surface.h>

namespace BPrivate {

class HeadlessBackend : public DisplayBackend
{
public:
	static constexpr int32 kDefaultWidth = 1024;
	static constexpr int32 kDefaultHeight = 768;
	static constexpr rgb_color kDesktopColor = {51, 102, 152, 255};

	// Sizes below one pixel are taken as one pixel.
	explicit HeadlessBackend(int32 width = kDefaultWidth, int32 height = kDefaultHeight);

	BRect ScreenFrame() const override;
	void Present(const std::vector<SceneWindow>& scene, BRect changed) override;
	status_t ReadScreen(Surface* into) const override;

private:
	// The screen's pixels come to be on the first present or read, all the
	// desktop colour: a server whose windows go to a desktop never has them.
	void _MakeScreen();

	int32 mWidth;
	int32 mHeight;
	Surface mScreen;
};

} // namespace BPrivate

#endif // _HEADLESS_BACKEND_H
