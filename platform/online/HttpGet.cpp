/*
 * Runs HTTP GETs without blocking on one libcurl multi handle. Get parses the address, has a
 * Request set up its own easy handle and adds that to the multi handle; Think then drives the
 * transfers, during which libcurl calls OnHeader and OnBody on the Request to check and collect
 * the answer. When a transfer ends, Think takes the Request out of the map, lets Finish turn the
 * libcurl code into an HttpResult and calls the callback. An easy handle has to leave the multi
 * handle before its Request is destroyed, which the destructor, Cancel and Think each see to.
 */
#include "platform/online/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform::online {

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool AllOf(std::string_view s, bool (*pred)(char))
{
    return std::all_of(s.begin(), s.end(), pred);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// libcurl's global state, made once for every request of the process.
bool CurlReady()
{
    // A failed initialisation is not tried again: ready stays false and each HttpGet made later
    // has no multi handle.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

std::string Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::optional<HttpAddress> ParseHttpAddress(std::string_view text)
{
    if (text.size() > HttpGet::kMaxAddressBytes) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; })) return std::nullopt;
    HttpAddress a;
    const std::string lowered = Lower(text.substr(0, std::min<size_t>(text.size(), 8)));
    if (lowered.starts_with("https://")) {
        a.secure = true;
        text.remove_prefix(8);
    } else if (lowered.starts_with("http://")) {
        text.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // The fragment goes first, so a '/' or '?' inside it cannot be taken for the start of the
    // path.
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos) text = text.substr(0, hash);
    const size_t slash = text.find_first_of("/?");
    std::string_view authority = text.substr(0, slash);
    a.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    // With "?x=1" straight after the host, the path becomes "/?x=1".
    if (a.path.front() == '?') a.path.insert(0, "/");
    a.port = a.secure ? 443 : 80;
    // Splitting at the first colon is what rejects IPv6 literals and user parts with a password:
    // "[a::b]" leaves the port ":b]" and "u:p@h" leaves "p@h", neither of them digits. A user part
    // without a colon fails later on its '@'.
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // Five digits at most keep std::stoi within int; 99999 gets past here and fails the range
        // check below.
        if (port.empty() || port.size() > 5 || !AllOf(port, IsDigit)) return std::nullopt;
        const int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535) return std::nullopt;
        a.port = uint16_t(value);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.size() > 253 || !AllOf(authority, IsHostChar)) return std::nullopt;
    a.host = std::string(authority);
    return a;
}

// State of one transfer. libcurl holds raw pointers to this object and to errorText, so it must
// stay at one address; the map owns it through a unique_ptr, and moving that does not move the
// object.
struct HttpGet::Request {
    HttpLimits limits;
    Done then;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    HttpResult result;
    // What the head said of the answer's framing, read line by line; why
    // the answer was refused when a callback ended it.
    size_t headBytes = 0;
    int lengths = 0;
    bool chunked = false;
    std::string refusal;

    ~Request()
    {
        // The handle goes first because it still refers to the header list, which libcurl does not
        // copy.
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headers != nullptr) curl_slist_free_all(headers);
    }

    // One line of the head (the status line, each field, the blank line).
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<Request*>(self);
        const size_t bytes = size * count;
        // Counted over the whole transfer: the total is not reset at a new status line, so interim
        // answers use up the same allowance.
        r->headBytes += bytes;
        if (r->headBytes > r->limits.maxHead) return r->Refuse("the answer's head is too long");
        const std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // A new answer (after an interim one): its own fields count.
            if (!line.starts_with("HTTP/1.0 ") && !line.starts_with("HTTP/1.1 ")) return r->Refuse("not an HTTP/1 answer");
            r->lengths = 0;
            r->chunked = false;
            return bytes;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return bytes;
        const std::string name = Lower(Trimmed(line.substr(0, colon)));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            if (++r->lengths > 1) return r->Refuse("the answer has two lengths");
            if (value.empty() || value.size() > 19 || !AllOf(value, IsDigit)) return r->Refuse("the answer's length is bad");
        } else if (name == "transfer-encoding") {
            r->chunked = r->chunked || Lower(value).find("chunked") != std::string::npos;
        }
        // Checked after each length or coding field, so the order in which the two appear does not
        // matter.
        if (r->lengths > 0 && r->chunked) return r->Refuse("the answer has a length and chunks");
        return bytes;
    }
    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<Request*>(self);
        const size_t bytes = size * count;
        // Limits the bytes actually received, which also covers answers that declare no length; a
        // body of exactly maxBody bytes passes.
        if (r->result.body.size() + bytes > r->limits.maxBody) return r->Refuse("the body is too long");
        r->result.body.append(data, bytes);
        return bytes;
    }
    // Ends the transfer from a callback (libcurl takes a short count so).
    size_t Refuse(const char* why)
    {
        if (refusal.empty()) refusal = why;
        return 0;
    }

    bool Prepare(const HttpAddress& address, const TlsClientSettings& tls, std::string* error)
    {
        easy = curl_easy_init();
        if (easy == nullptr) {
            *error = "no HTTP handle";
            return false;
        }
        // The name the certificate must carry is the one asked for; the
        // link goes to the host dialled all the same.
        const bool renamed = address.secure && !tls.expectedName.empty() && tls.expectedName != address.host;
        const std::string port = std::to_string(address.port);
        const std::string url = std::string(address.secure ? "https://" : "http://") +
                                (renamed ? tls.expectedName : address.host) + ":" + port + address.path;
        headers = curl_slist_append(nullptr, "Connection: close");
        bool ok = headers != nullptr;
        // Gathers the outcome of the options: one failure keeps ok false, though later options are
        // still set.
        auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
        set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
        // No proxy of the environment's: the address goes where it says.
        set(curl_easy_setopt(easy, CURLOPT_PROXY, ""));
        set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
        set(curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L));
        set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "velmora"));
        set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
        set(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.timeout.count())));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.timeout.count())));
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBody)));
        set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Request::OnHeader));
        set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::OnBody));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText));
        // The "host!" prefix makes libcurl read the value as an address or host name and not as an
        // interface name.
        if (!tls.sourceAddress.empty()) set(curl_easy_setopt(easy, CURLOPT_INTERFACE, ("host!" + tls.sourceAddress).c_str()));
        if (address.secure) {
            set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
            set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
            set(curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                                 long(tls.minimumVersion >= 13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2)));
            if (!tls.authorityFile.empty()) set(curl_easy_setopt(easy, CURLOPT_CAINFO, tls.authorityFile.c_str()));
            if (renamed) {
                // For expected name N, host H and port 443 the entry is "N:443:H:443": the URL,
                // and with it the certificate check, uses N while the connection goes to H.
                const std::string to = tls.expectedName + ":" + port + ":" + address.host + ":" + port;
                curl_slist* connectTo = curl_slist_append(nullptr, to.c_str());
                ok = ok && connectTo != nullptr;
                if (connectTo != nullptr) {
                    set(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo));
                    // libcurl reads the list at the transfer's start: kept
                    // with the headers until the handle goes.
                    connectTo->next = headers;
                    // The header option was given the old first node and still starts there, so
                    // putting this entry in front leaves the sent headers alone, and one free
                    // releases both.
                    headers = connectTo;
                }
            }
        }
        if (!ok) *error = "the request could not be made";
        return ok;
    }

    // The transfer ended with code.
    void Finish(CURLcode code)
    {
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            result.ok = true;
            result.status = int(status);
            return;
        }
        result.ok = false;
        result.status = 0;
        // What had arrived of the body is dropped, so a failed result does not carry a partial
        // one.
        result.body.clear();
        // A refusal goes before libcurl's own text, which would only report that a callback did
        // not take its data.
        if (code == CURLE_OPERATION_TIMEDOUT) result.error = "timed out";
        else if (!refusal.empty()) result.error = refusal;
        else if (code == CURLE_FILESIZE_EXCEEDED) result.error = "the body is too long";
        else result.error = errorText[0] != 0 ? std::string(errorText) : std::string(curl_easy_strerror(code));
    }
};

HttpGet::HttpGet()
{
    if (CurlReady()) mMulti = curl_multi_init();
}

HttpGet::~HttpGet()
{
    auto* multi = static_cast<CURLM*>(mMulti);
    for (auto& [id, r] : mRequests)
        if (multi != nullptr) curl_multi_remove_handle(multi, r->easy);
    // Destroying the requests cleans up their easy handles, so this comes after their removal and
    // before the multi handle goes. Callbacks of requests still waiting are not called.
    mRequests.clear();
    if (multi != nullptr) curl_multi_cleanup(multi);
}

uint64_t HttpGet::Get(const std::string& text, const TlsClientSettings& tls, Done then, HttpLimits limits)
{
    HttpResult refused;
    const auto address = ParseHttpAddress(text);
    // The body limit is capped at 1 MiB; the head limit and the timeout are taken as the caller
    // gives them.
    limits.maxBody = std::min(limits.maxBody, kMaxBodyLimit);
    auto request = std::make_unique<Request>();
    request->limits = limits;
    auto* multi = static_cast<CURLM*>(mMulti);
    if (!address) refused.error = "not an http or https address";
    else if (multi == nullptr) refused.error = "no HTTP client";
    else if (request->Prepare(*address, tls, &refused.error) && curl_multi_add_handle(multi, request->easy) != CURLM_OK)
        refused.error = "the request could not be started";
    // Each refusal above leaves a text in refused.error, Prepare's own included, so this one test
    // covers them all.
    if (!refused.error.empty()) {
        if (then) then(refused);
        return 0;
    }
    request->then = std::move(then);
    const uint64_t id = mNextId++;
    mRequests.emplace(id, std::move(request));
    return id;
}

void HttpGet::Cancel(uint64_t id)
{
    // An id that has ended or was never given, 0 among them, is ignored.
    const auto it = mRequests.find(id);
    if (it == mRequests.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(mMulti), it->second->easy);
    mRequests.erase(it);
}

void HttpGet::Think()
{
    auto* multi = static_cast<CURLM*>(mMulti);
    if (multi == nullptr || mRequests.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    // The ended transfers first, then their callbacks: a callback may
    // start or cancel requests.
    std::vector<std::pair<uint64_t, CURLcode>> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        for (const auto& [id, r] : mRequests)
            if (r->easy == message->easy_handle) ended.emplace_back(id, message->data.result);
    }
    for (const auto& [id, code] : ended) {
        // Looked up again because a callback earlier in this loop may have cancelled this request.
        const auto it = mRequests.find(id);
        if (it == mRequests.end()) continue;
        std::unique_ptr<Request> done = std::move(it->second);
        // Out of the map before the callback runs, so Pending no longer counts it and a Cancel of
        // its own id does nothing; done keeps it alive until the callback has returned.
        mRequests.erase(it);
        curl_multi_remove_handle(multi, done->easy);
        done->Finish(code);
        if (done->then) done->then(done->result);
    }
}

}  // namespace platform::online
