#include <HostBoard.h>

#include <DeviceRoot.h>
#include <SocketDirectory.h>

#include <cstdio>
#include <filesystem>

namespace BPrivate {

namespace {

constexpr char kDeviceDirectory[] = "dev";
constexpr char kRealPortsBoard[] = "ports";

// Beside the host's socket, in a directory only the user can enter.
std::string private_device_root()
{
	std::string socket;
	if (find_socket_path(&socket, true) != B_OK)
		return "";
	return (std::filesystem::path(socket).parent_path() / kDeviceDirectory).string();
}

} // namespace

BoardEnvironment board_environment(const DeskbarOptions& options)
{
	BoardEnvironment environment;
	if (!options.hwmonRoot.empty())
		environment.hwmonRoot = options.hwmonRoot;
	environment.forcePorts = options.forcePorts;
	return environment;
}

HostBoard::~HostBoard()
{
	Stop();
}

status_t HostBoard::Start(const DeskbarOptions& options, std::string* error)
{
	mBoard = make_board(options.board, board_environment(options), *error);
	// The real ports take no parameters: whatever stops them is the
	// machine's answer, not a malformed option.
	if (mBoard.device == nullptr)
		return options.board == kRealPortsBoard ? B_NOT_ALLOWED : B_BAD_VALUE;
	for (const std::string& notice : mBoard.notices)
		std::fprintf(stderr, "deskbar: %s\n", notice.c_str());
	install_port_device(mBoard.device);

	std::string devices = options.devRoot;
	if (devices.empty() && mBoard.hwmon != nullptr)
		devices = private_device_root();
	if (!devices.empty())
		set_device_root(devices.c_str());
	if (mBoard.hwmon == nullptr)
		return B_OK;
	// Never the real /dev: without a directory of our own nothing is
	// published.
	if (devices.empty()) {
		std::fprintf(stderr, "deskbar: no private directory for the sensor file; it is not "
		                     "published\n");
		return B_OK;
	}

	const std::string path = resolve_device_path(SensorFilePublisher::kDevicePath);
	mPublisher = std::make_unique<SensorFilePublisher>(mBoard.hwmon, path);
	// A failure is told by the publisher, once.
	(void)mPublisher->PublishNow();
	mPublisher->Start();
	return B_OK;
}

void HostBoard::Stop()
{
	if (mPublisher != nullptr)
		mPublisher->Stop();
	mPublisher.reset();
	if (mBoard.hwmon != nullptr)
		mBoard.hwmon->Stop();
	if (mBoard.device != nullptr && installed_port_device() == mBoard.device)
		install_port_device(nullptr);
}

const std::shared_ptr<HwmonBoard>& HostBoard::Hwmon() const
{
	return mBoard.hwmon;
}

} // namespace BPrivate
