// This machine's sensors as a board: the channels of a hwmon tree, read on
// their own thread, and the slot each stands behind.
//
//	auto board = std::make_shared<HwmonBoard>(scan_hwmon_tree(root), pins);
//	chip->SetLiveReadings(board);   // the registers follow the machine
//	board->Start();
#ifndef _HWMON_BOARD_H
#define _HWMON_BOARD_H

#include <chrono>
#include <string>
#include <vector>

#include <HwmonReader.h>
#include <LiveReadings.h>
#include <SlotChoice.h>

namespace BPrivate {

class HwmonBoard : public LiveReadings
{
public:
	// Another machine's readings older than this are unavailable: a fetch
	// that has not ended by then shows nothing rather than the last values.
	static constexpr bigtime_t kRemoteStaleAfter = 3 * HwmonReader::kPeriod;

	// Reads every channel once, then chooses the slots from those readings.
	HwmonBoard(std::vector<HwmonChannel> channels, const std::vector<PinnedSlot>& pins,
	           std::chrono::milliseconds deadline = AttributeReader::kDefaultDeadline);

	// Another machine's sensors: the channels of its first answer.
	HwmonBoard(std::shared_ptr<RemoteSensors> remote, const std::vector<PinnedSlot>& pins);

	// The reading thread; the destructor stops it.
	void Start();
	void Stop();

	std::optional<float> Temperature(int32 slot) const override;
	std::optional<int32> FanRpm(int32 slot) const override;

	const HwmonReader& Reader() const;
	HwmonReader& Reader();
	const SlotChoice& Choice() const;
	// What goes where, for the host's one-line notice.
	std::string Describe() const;

private:
	std::optional<double> _Value(SensorKind kind, int32 slot) const;

	const bool mRemote;
	HwmonReader mReader;
	SlotChoice mChoice;
};

} // namespace BPrivate

#endif // _HWMON_BOARD_H
