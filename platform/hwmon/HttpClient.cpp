#include "HttpClient.h"

#include <mutex>

#include <curl/curl.h>
#include <dlfcn.h>

namespace BPrivate {

namespace {

constexpr char kProtocols[] = "http,https";
// Whatever the server offers: the limit applies to what it unpacks to.
constexpr char kAnyEncoding[] = "";

struct Receiver
{
	std::string body;
	bool tooLarge = false;
};

size_t receive(char* data, size_t size, size_t count, void* user)
{
	auto* receiver = static_cast<Receiver*>(user);
	const size_t bytes = size * count;
	if (receiver->body.size() + bytes > HttpClient::kLargestBody) {
		receiver->tooLarge = true;
		// Less than was handed in: libcurl ends the transfer.
		return 0;
	}
	receiver->body.append(data, bytes);
	return bytes;
}

// libcurl and the TLS, Kerberos and LDAP libraries it brings are mapped
// only by a process that asks another machine: the header gives the types
// and constants, the loader the functions, on first use.
constexpr char kCurlLibrary[] = "libcurl.so.4";

struct Curl
{
	decltype(&::curl_global_init) global_init = nullptr;
	decltype(&::curl_easy_init) easy_init = nullptr;
	decltype(&::curl_easy_setopt) easy_setopt = nullptr;
	decltype(&::curl_easy_perform) easy_perform = nullptr;
	decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
	decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
	decltype(&::curl_easy_strerror) easy_strerror = nullptr;
	decltype(&::curl_easy_escape) easy_escape = nullptr;
	decltype(&::curl_free) free = nullptr;
	// Why the functions are not there; "" once they are.
	std::string failure;
};

std::string load_failure()
{
	const char* reason = dlerror();
	return std::string(kCurlLibrary) +
	       " could not be loaded: " + (reason != nullptr ? reason : "no reason given");
}

template <typename Function> bool find(void* library, const char* name, Function& function)
{
	function = reinterpret_cast<Function>(dlsym(library, name));
	return function != nullptr;
}

Curl load_curl()
{
	Curl curl;
	void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		curl.failure = load_failure();
		return curl;
	}
	const bool found = find(library, "curl_global_init", curl.global_init) &&
	                   find(library, "curl_easy_init", curl.easy_init) &&
	                   find(library, "curl_easy_setopt", curl.easy_setopt) &&
	                   find(library, "curl_easy_perform", curl.easy_perform) &&
	                   find(library, "curl_easy_getinfo", curl.easy_getinfo) &&
	                   find(library, "curl_easy_cleanup", curl.easy_cleanup) &&
	                   find(library, "curl_easy_strerror", curl.easy_strerror) &&
	                   find(library, "curl_easy_escape", curl.easy_escape) &&
	                   find(library, "curl_free", curl.free);
	if (!found) {
		Curl none;
		none.failure = load_failure();
		dlclose(library);
		return none;
	}
	// Kept loaded for the life of the process: handles outlive any one
	// client, and libcurl's global state is set up once.
	curl.global_init(CURL_GLOBAL_DEFAULT);
	return curl;
}

const Curl& curl_functions()
{
	static std::once_flag once;
	// Never destroyed: a reading thread may still ask while the process exits.
	static const Curl* curl = nullptr;
	std::call_once(once, [] { curl = new Curl(load_curl()); });
	return *curl;
}

void wipe(std::string& secret)
{
	volatile char* bytes = secret.data();
	for (size_t i = 0; i < secret.size(); i++)
		bytes[i] = 0;
	secret.clear();
}

} // namespace

HttpCredentials::~HttpCredentials()
{
	wipe(bearerToken);
	wipe(password);
}

HttpClient::HttpClient(std::chrono::milliseconds deadline, const HttpCredentials& credentials,
                       std::string authorities)
    : mCurl(nullptr), mDeadline(deadline), mAuthorities(std::move(authorities))
{
	const Curl& functions = curl_functions();
	if (!functions.failure.empty())
		return;
	CURL* curl = functions.easy_init();
	mCurl = curl;
	if (curl == nullptr)
		return;
	const auto setopt = functions.easy_setopt;
	// libcurl copies the strings it is given.
	if (!credentials.bearerToken.empty()) {
		setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
		setopt(curl, CURLOPT_XOAUTH2_BEARER, credentials.bearerToken.c_str());
	} else if (!credentials.user.empty()) {
		setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
		setopt(curl, CURLOPT_USERNAME, credentials.user.c_str());
		setopt(curl, CURLOPT_PASSWORD, credentials.password.c_str());
	}
}

HttpClient::~HttpClient()
{
	if (mCurl != nullptr)
		curl_functions().easy_cleanup(static_cast<CURL*>(mCurl));
}

HttpAnswer HttpClient::Get(const std::string& url)
{
	const Curl& functions = curl_functions();
	if (!functions.failure.empty())
		return {functions.failure, 0, ""};
	CURL* curl = static_cast<CURL*>(mCurl);
	if (curl == nullptr)
		return {"no HTTP client could be made", 0, ""};
	const auto setopt = functions.easy_setopt;
	Receiver receiver;
	char message[CURL_ERROR_SIZE] = "";
	setopt(curl, CURLOPT_URL, url.c_str());
	setopt(curl, CURLOPT_HTTPGET, 1L);
	// The reading thread is not the main one: no alarm signals for timeouts.
	setopt(curl, CURLOPT_NOSIGNAL, 1L);
	setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(mDeadline.count()));
	setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
	setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
	setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	setopt(curl, CURLOPT_MAXREDIRS, kMostRedirects);
	setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
	setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
	if (!mAuthorities.empty())
		setopt(curl, CURLOPT_CAINFO, mAuthorities.c_str());
	setopt(curl, CURLOPT_ACCEPT_ENCODING, kAnyEncoding);
	setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestBody));
	setopt(curl, CURLOPT_WRITEFUNCTION, receive);
	setopt(curl, CURLOPT_WRITEDATA, &receiver);
	setopt(curl, CURLOPT_ERRORBUFFER, message);

	const CURLcode result = functions.easy_perform(curl);
	setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
	HttpAnswer answer;
	if (receiver.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
		answer.failure = "the body is over 4 MB";
		return answer;
	}
	if (result != CURLE_OK) {
		answer.failure = message[0] != '\0' ? message : functions.easy_strerror(result);
		return answer;
	}
	functions.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
	answer.body = std::move(receiver.body);
	return answer;
}

std::string HttpClient::Escape(const std::string& text)
{
	const Curl& functions = curl_functions();
	// Without libcurl no request is made either, and it says why.
	if (!functions.failure.empty())
		return "";
	char* escaped = functions.easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
	if (escaped == nullptr)
		return "";
	std::string result = escaped;
	functions.free(escaped);
	return result;
}

} // namespace BPrivate
