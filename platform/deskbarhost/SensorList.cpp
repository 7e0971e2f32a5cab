/*
 * Prints the sensors a board option reaches, as a table for a person choosing pins. The option is
 * tried as a remote source first and as a local hwmon tree second; either way an HwmonBoard is
 * built with the option's pins and sensor_list_text lays it out, so the slots shown are those the
 * pins lead to. A query source with no instance named gets a list of instances instead. Text goes
 * to stdout only once it is complete; failures go to the caller's error string.
 */
#include <SensorList.h>

#include <HostBoard.h>

#include <cstdio>
#include <filesystem>

namespace BPrivate {

namespace {

constexpr char kNoSlot[] = "-";

// A missing value gives just "dropped"; the reason is added after the identity, where there is
// room for it.
std::string reading_text(const HwmonChannel& channel, const SensorReading& reading)
{
	char text[64];
	if (!reading.value)
		return "dropped";
	if (channel.kind == SensorKind::kTemperature)
		std::snprintf(text, sizeof(text), "%.1f °C", *reading.value);
	else
		std::snprintf(text, sizeof(text), "%.0f RPM", *reading.value);
	return text;
}

std::string row(const std::string& slot, const std::string& reading, const std::string& identity)
{
	char text[512];
	// "°" is two bytes and one column.
	const int readingWidth = reading.find("°") != std::string::npos ? 13 : 12;
	// printf pads by bytes, hence the extra one: "45.0 °C" is 8 bytes but 7 columns, and padding
	// it to 13 bytes fills the same 12 columns as "850 RPM" padded to 12.
	std::snprintf(text, sizeof(text), "%-6s %-*s %s\n", slot.c_str(), readingWidth, reading.c_str(),
	              identity.c_str());
	return text;
}

} // namespace

std::string sensor_list_text(const HwmonBoard& board, const std::string& root,
                             const std::string& option)
{
	const std::vector<HwmonChannel>& channels = board.Reader().Channels();
	// Runs parallel to channels: readings[i] is the reading of channels[i].
	const std::vector<SensorReading> readings = board.Reader().Readings();
	const SlotChoice& choice = board.Choice();
	std::string text = "Sensors in " + printable(root) + "; pin a slot to a channel with --board " +
	                   printable(option) + ",temp0=ID,fan0=ID\n";
	if (channels.empty())
		return text + "(none)\n";
	text += row("SLOT", "READING", "ID");
	for (size_t i = 0; i < channels.size(); i++) {
		const std::string slot = choice.SlotOf(i);
		std::string identity = channels[i].identity.Text();
		if (!channels[i].repeatedLabel.empty()) {
			identity += " (by its attribute: the chip gives others its label \"" +
			            printable(channels[i].repeatedLabel) + "\")";
		}
		if (!readings[i].value)
			identity += " (" + readings[i].dropped + ")";
		text +=
		    row(slot.empty() ? kNoSlot : slot, reading_text(channels[i], readings[i]), identity);
	}
	// Pins that match no channel have no row above, so each gets its own here, under the slot it
	// was meant for, such as temp1.
	for (SensorKind kind : {SensorKind::kTemperature, SensorKind::kFan}) {
		for (int32 slot = 0; slot < SlotChoice::kSlots; slot++) {
			if (const auto pin = choice.MissingPin(kind, slot))
				text +=
				    row((kind == SensorKind::kTemperature ? "temp" : "fan") + std::to_string(slot),
				        "missing", pin->Text() + " (no channel matches)");
		}
	}
	return text;
}

namespace {

std::string instance_list_text(const std::string& url, const std::vector<std::string>& instances)
{
	std::string text = "Instances of " + url + " with hwmon series; choose one with --board " +
	                   "prometheus:" + url + ",instance=NAME\n";
	if (instances.empty())
		return text + "(none)\n";
	for (const std::string& instance : instances)
		text += instance + "\n";
	return text;
}

// The board that reaches the same source, without its pins.
std::string remote_board(const RemoteSource& source)
{
	// The result goes into the heading, which adds ",temp0=ID,fan0=ID" itself; that is why pins
	// are left out. The instance and max-age are written for a query source only, and a max-age
	// equal to the default is omitted.
	const bool isQuery = source.kind == RemoteSource::Kind::kQuery;
	std::string board = (isQuery ? "prometheus:" : "remote:") + source.url;
	if (isQuery)
		board += ",instance=" + source.instance;
	if (!source.credentialsFile.empty())
		board += ",token=" + source.credentialsFile;
	if (!source.authorities.empty())
		board += ",ca=" + source.authorities;
	if (isQuery && source.maxAge != RemoteSource::kDefaultMaxAge)
		board += ",max-age=" + std::to_string(source.maxAge.count());
	return board;
}

status_t print_remote_list(const DeskbarOptions& options, const RemoteSource& source,
                           const std::vector<PinnedSlot>& pins, std::string* error)
{
	const BoardEnvironment environment = board_environment(options);
	auto remote = std::make_shared<RemoteSensors>(source, environment.remoteNotice);
	if (remote->InitCheck() != B_OK) {
		*error = remote->ErrorText();
		return B_BAD_VALUE;
	}
	if (source.kind == RemoteSource::Kind::kQuery && source.instance.empty()) {
		std::vector<std::string> instances;
		// On failure the error already holds the cause, which is kept behind the prefix.
		if (!remote->Instances(instances, *error)) {
			*error = "cannot list the instances of " + source.url + ": " + *error;
			return B_BAD_VALUE;
		}
		std::fputs(instance_list_text(source.url, instances).c_str(), stdout);
		return B_OK;
	}
	const HwmonBoard sensors(remote, pins);
	std::fputs(sensor_list_text(sensors, remote->Name(), remote_board(source)).c_str(), stdout);
	return B_OK;
}

} // namespace

status_t print_sensor_list(const DeskbarOptions& options, std::string* error)
{
	RemoteSource source;
	std::vector<PinnedSlot> remotePins;
	if (parse_remote_option(options.board, source, remotePins, *error))
		return print_remote_list(options, source, remotePins, error);
	// False with an empty error means the option is not a remote one, and the hwmon parser gets
	// its turn; false with a text means a malformed remote option. Callers should pass an empty
	// string in.
	if (!error->empty())
		return B_BAD_VALUE;
	std::vector<PinnedSlot> pins;
	if (!parse_hwmon_pins(options.board, pins, *error))
		return B_BAD_VALUE;
	const BoardEnvironment environment = board_environment(options);
	std::error_code ignored;
	// The overload with an error code does not throw: a path that cannot be examined counts as no
	// directory.
	if (!std::filesystem::is_directory(environment.hwmonRoot, ignored)) {
		*error = "no hwmon directory at " + printable(environment.hwmonRoot);
		return B_ENTRY_NOT_FOUND;
	}
	const HwmonBoard sensors(scan_hwmon_tree(environment.hwmonRoot, environment.readDeadline), pins,
	                         environment.readDeadline);
	// The board option is left at its default, so the heading suggests "--board
	// hwmon,temp0=ID,fan0=ID".
	std::fputs(sensor_list_text(sensors, environment.hwmonRoot).c_str(), stdout);
	return B_OK;
}

} // namespace BPrivate
