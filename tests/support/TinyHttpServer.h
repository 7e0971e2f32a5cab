// A far side of the test's own on 127.0.0.1: accepts connections on a free
// port and answers each request as the test's handler says, at once, a byte
// at a time, or never. Stopped by its destructor, which first lets every
// connection go.
//
//	TinyHttpServer server([](const TinyHttpServer::Request&) {
//		return TinyHttpServer::Reply::Ok("node_hwmon_temp_celsius{...} 45\n");
//	});
//	... "http://127.0.0.1:" + std::to_string(server.Port()) + "/metrics" ...
#ifndef TINY_HTTP_SERVER_H
#define TINY_HTTP_SERVER_H

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TinyHttpServer
{
public:
	struct Request
	{
		// The request's number from 0, in the order they arrived.
		int number;
		// The request line and headers, as sent.
		std::string head;
	};

	struct Reply
	{
		// The whole response, status line and headers included.
		std::string raw;
		// The pause before each byte; zero sends it all at once.
		std::chrono::milliseconds drip{0};
		// Never answer: hold the connection until the server stops. A reply
		// whose headers say "Connection: close" closes it once sent.
		bool hang = false;

		static Reply Ok(const std::string& body, const std::string& type = "text/plain")
		{
			return Status("200 OK", body, type);
		}

		static Reply Status(const std::string& status, const std::string& body,
		                    const std::string& type = "text/plain")
		{
			return {"HTTP/1.1 " + status + "\r\nContent-Type: " + type +
			            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
			        std::chrono::milliseconds(0), false};
		}

		static Reply Never() { return {"", std::chrono::milliseconds(0), true}; }
	};

	using Handler = std::function<Reply(const Request&)>;

	explicit TinyHttpServer(Handler handler) : mHandler(std::move(handler))
	{
		mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
		    listen(mListener, 16) != 0 ||
		    getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
			return;
		mPort = ntohs(address.sin_port);
		mAcceptor = std::thread(&TinyHttpServer::_Accept, this);
	}

	~TinyHttpServer()
	{
		{
			std::lock_guard guard(mLock);
			mStopping = true;
			mChanged.notify_all();
		}
		if (mAcceptor.joinable())
			mAcceptor.join();
		for (std::thread& connection : mConnections)
			connection.join();
		if (mListener >= 0)
			close(mListener);
	}

	TinyHttpServer(const TinyHttpServer&) = delete;
	TinyHttpServer& operator=(const TinyHttpServer&) = delete;

	// 0 when it could not listen.
	int Port() const { return mPort; }
	std::string Url(const std::string& path = "/metrics") const
	{
		return "http://127.0.0.1:" + std::to_string(mPort) + path;
	}

	// The heads of the requests so far.
	std::vector<std::string> Heads()
	{
		std::lock_guard guard(mLock);
		return mHeads;
	}

	// Waits until `count` requests have come, at most `limit`.
	bool WaitForRequests(size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
	{
		std::unique_lock lock(mLock);
		return mChanged.wait_for(lock, limit, [&] { return mHeads.size() >= count; });
	}

private:
	static constexpr int kPollMilliseconds = 20;

	bool _Stopping()
	{
		std::lock_guard guard(mLock);
		return mStopping;
	}

	void _Accept()
	{
		while (!_Stopping()) {
			pollfd waiting{mListener, POLLIN, 0};
			if (poll(&waiting, 1, kPollMilliseconds) <= 0)
				continue;
			const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (connection >= 0)
				mConnections.emplace_back(&TinyHttpServer::_Serve, this, connection);
		}
	}

	// Requests one after the other on a kept connection, until the client
	// closes it or the server stops.
	void _Serve(int connection)
	{
		std::string pending;
		while (!_Stopping()) {
			const size_t end = pending.find("\r\n\r\n");
			if (end == std::string::npos) {
				pollfd waiting{connection, POLLIN, 0};
				if (poll(&waiting, 1, kPollMilliseconds) <= 0)
					continue;
				char buffer[4096];
				const ssize_t count = read(connection, buffer, sizeof(buffer));
				if (count <= 0)
					break;
				pending.append(buffer, static_cast<size_t>(count));
				continue;
			}
			Request request;
			request.head = pending.substr(0, end);
			pending.erase(0, end + 4);
			{
				std::lock_guard guard(mLock);
				request.number = static_cast<int>(mHeads.size());
				mHeads.push_back(request.head);
				mChanged.notify_all();
			}
			const Reply reply = mHandler(request);
			if (reply.hang) {
				std::unique_lock lock(mLock);
				mChanged.wait(lock, [&] { return mStopping; });
				break;
			}
			const bool closes =
			    reply.raw.substr(0, reply.raw.find("\r\n\r\n")).find("Connection: close") !=
			    std::string::npos;
			if (!_Send(connection, reply) || closes)
				break;
		}
		close(connection);
	}

	bool _Send(int connection, const Reply& reply)
	{
		if (reply.drip.count() == 0)
			return _Write(connection, reply.raw.data(), reply.raw.size());
		for (char byte : reply.raw) {
			std::unique_lock lock(mLock);
			if (mChanged.wait_for(lock, reply.drip, [&] { return mStopping; }))
				return false;
			lock.unlock();
			if (!_Write(connection, &byte, 1))
				return false;
		}
		return true;
	}

	static bool _Write(int connection, const char* data, size_t size)
	{
		while (size > 0) {
			const ssize_t count = send(connection, data, size, MSG_NOSIGNAL);
			if (count <= 0)
				return false;
			data += count;
			size -= static_cast<size_t>(count);
		}
		return true;
	}

	Handler mHandler;
	int mListener = -1;
	int mPort = 0;
	std::thread mAcceptor;
	// Only the acceptor adds to them; the destructor joins them after it.
	std::vector<std::thread> mConnections;

	std::mutex mLock;
	std::condition_variable mChanged;
	std::vector<std::string> mHeads;
	bool mStopping = false;
};

#endif // TINY_HTTP_SERVER_H
