// What the test item module saw of its own life in the host, read by the
// tests through the module's exported test_item_observe().
#ifndef TEST_ITEM_OBSERVATIONS_H
#define TEST_ITEM_OBSERVATIONS_H

#include <GraphicsDefs.h>
#include <OS.h>
#include <Rect.h>

inline constexpr char kTestItemName[] = "TestItem";
inline constexpr char kTestItemSignature[] = "application/x-vnd.Calidra-DeskbarTestItem";
// Sent to the item: it removes itself from the Deskbar from its own hook.
inline constexpr uint32 kTestItemRemoveYourself = 'tirm';
// Its context menu's commands, and the alert "Ask" opens; the alert's answer
// comes back as kTestItemAnswer with "which".
inline constexpr uint32 kTestItemFirst = 'tfst';
inline constexpr uint32 kTestItemInner = 'tinr';
inline constexpr uint32 kTestItemAsk = 'task';
inline constexpr uint32 kTestItemAnswer = 'tans';
// The blocking item, once in the tray, holds its window's thread for ever
// with this message, as a read that never returns would.
inline constexpr uint32 kTestItemHoldTheTray = 'thld';
inline constexpr int32 kTestItemCommandsKept = 64;
// The view is kTestItemWidth x kTestItemHeight pixels.
inline constexpr float kTestItemWidth = 30;
inline constexpr float kTestItemHeight = 16;

struct TestItemObservations
{
	int32 liveViews = 0;
	int32 archiveConstructions = 0;
	thread_id attachThread = -1;
	rgb_color parentLowColor = {0, 0, 0, 0};
	// Asked from AttachedToWindow, with the tray window locked.
	status_t findAppStatus = B_ERROR;
	BRect deskbarFrame;
	int32 deskbarLocation = -1;
	status_t removeStatus = B_ERROR;
	// The commands the view received, the first few, in order.
	uint32 commands[kTestItemCommandsKept] = {};
	int32 commandCount = 0;
	int32 answer = -1;
	// Dropped messages, and the first four bytes of the last one's "RGBColor".
	int32 drops = 0;
	uint8 droppedColor[4] = {};
};

// Set in the host's environment, the fragile item's module ends the host
// while it is being loaded.
inline constexpr char kTestItemDieWhileLoading[] = "DESKBAR_TEST_ITEM_DIE_WHILE_LOADING";

using TestItemObserveFunction = void (*)(TestItemObservations*);
inline constexpr char kTestItemObserveSymbol[] = "test_item_observe";

#endif // TEST_ITEM_OBSERVATIONS_H
