#include "HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <microhttpd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "ServiceLog.h"
#include "TlsCertificate.h"

namespace lbserver {

namespace {

// Connections the library may hold past the guard's cap: the ones shut down to make room stay open
// until the library's loop sees them end.
constexpr unsigned kClosingRoom = 256;

// The most of a body past its route's limit that is read (and dropped) to answer it with 413.
constexpr size_t kMaxDiscardedBody = 1 << 20;

// Room for the request head; a longer one is answered by the library with 431 or 414.
constexpr size_t kConnectionMemory = 16 * 1024;

// One request: its raw target (the library hands the handler an unescaped path) and the answer,
// which may come from another thread while the connection is suspended.
struct RequestState {
    explicit RequestState(std::string target) : target(std::move(target)) {}
    std::string target;
    bool headSeen = false;
    bool handled = false;
    HttpRequest request;  // The head once seen, then the body as it comes.
    size_t bodyLimit = kDefaultBodyLimit;
    size_t discarded = 0;  // Bytes of a body past its limit read and dropped, to answer 413 at its end.
    std::mutex mutex;
    std::optional<HttpResponse> answer;
    bool suspended = false;
};

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

int ListenOn(const std::string& host, int wantedPort, int backlog, int& boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(wantedPort);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        throw std::runtime_error("cannot listen on " + host + ": no such address");
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, backlog) == 0;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ok = ok && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    if (!ok) {
        const std::runtime_error error(SystemError("cannot listen on " + host + ":" + service));
        freeaddrinfo(found);
        if (fd >= 0) ::close(fd);
        throw error;
    }
    freeaddrinfo(found);
    boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
}

// The Date header, formatted once a second per thread (the library would convert the time for every
// answer, under the C library's process-wide lock).
const char* DateHeader() {
    thread_local std::time_t shownSecond = -1;
    thread_local char shown[64] = "";
    const std::time_t now = std::time(nullptr);
    if (now != shownSecond) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(shown, sizeof shown, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        shownSecond = now;
    }
    return shown;
}

void FreeSharedBody(void* holder) { delete static_cast<std::shared_ptr<const std::string>*>(holder); }

MHD_Result Queue(MHD_Connection* connection, const HttpResponse& answer) {
    MHD_Response* response = nullptr;
    if (answer.body && !answer.body->empty()) {
        // The response holds its own shared_ptr on the heap, so the text is not copied and stays
        // alive until the library calls FreeSharedBody.
        auto* holder = new std::shared_ptr<const std::string>(answer.body);
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            answer.body->size(), const_cast<char*>(answer.body->data()), &FreeSharedBody, holder);
        // Without a response the callback will not run, so the holder is freed here.
        if (!response) delete holder;
    } else {
        response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_DATE, DateHeader());
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // Gives up this function's reference only; a queued response lives on until it has been sent.
    MHD_destroy_response(response);
    return queued;
}

ConnectionRules CappedAt(ConnectionRules rules, int maxConnections) {
    rules.maxConnections = maxConnections;
    return rules;
}

ConnectionGuard::Connection* GuardedOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionGuard::Connection*>(info->socket_context) : nullptr;
}

// Whether the head frames its body in one way only: at most one Content-Length of digits alone, or a
// Transfer-Encoding of exactly "chunked" without a Content-Length. Any other framing is read one way
// here and another by a proxy in front, which smuggles a second request in the body of the first.
bool FramedSoundly(const HttpHeaders& headers) {
    int lengths = 0, encodings = 0;
    for (const auto& [name, value] : headers) {
        if (SameHeaderName(name, "Content-Length")) {
            ++lengths;
            if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
        } else if (SameHeaderName(name, "Transfer-Encoding")) {
            ++encodings;
            if (!SameHeaderName(value, "chunked")) return false;
        }
    }
    return lengths + encodings <= 1;
}

HttpResponse BadFraming() {
    HttpResponse response;
    response.status = 400;
    response.SetHeader("Connection", "close");
    return response;
}

MHD_Result CollectHeader(void* headers, MHD_ValueKind, const char* name, const char* value) {
    static_cast<HttpHeaders*>(headers)->emplace_back(name, value ? value : "");
    return MHD_YES;
}

}  // namespace

struct HttpServer::Callbacks {
    static MHD_Result OnAccept(void* self, const sockaddr*, socklen_t) {
        return static_cast<HttpServer*>(self)->refusing_ ? MHD_NO : MHD_YES;
    }
    static void OnConnection(void* self, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        ConnectionGuard& guard = static_cast<HttpServer*>(self)->guard_;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            *socketContext = guard.Opened(fd->connect_fd, peer ? AddressText(peer->client_addr) : "");
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *socketContext) {
            guard.Closed(static_cast<ConnectionGuard::Connection*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    // The library passes the returned pointer on as requestContext, so OnRequest finds the state
    // ready.
    static void* OnTarget(void*, const char* target, MHD_Connection*) { return new RequestState{target}; }

    static void OnCompleted(void* self, MHD_Connection* connection, void** requestContext, MHD_RequestTerminationCode) {
        delete static_cast<RequestState*>(*requestContext);
        *requestContext = nullptr;
        if (ConnectionGuard::Connection* guarded = GuardedOf(connection)) {
            static_cast<HttpServer*>(self)->guard_.Answered(guarded);
        }
    }

    static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char*, const char* method, const char*,
                                const char* uploadData, size_t* uploadSize, void** requestContext) {
        auto* state = static_cast<RequestState*>(*requestContext);
        if (!state) return MHD_NO;
        auto& server = *static_cast<HttpServer*>(self);
        if (!state->headSeen) {  // The first call has the head alone; the body follows.
            state->headSeen = true;
            ConnectionGuard::Connection* guarded = GuardedOf(connection);
            if (guarded) server.guard_.HeadArrived(guarded);
            state->request = HeadOf(connection, method, state->target);
            if (!FramedSoundly(state->request.headers)) {
                state->handled = true;
                if (guarded) server.guard_.LingerOnClose(guarded);
                return Queue(connection, BadFraming());
            }
            state->bodyLimit = server.handler_.BodyLimit(state->request);
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            const unsigned long long announced = length ? std::strtoull(length, nullptr, 10) : 0;
            if (announced > state->bodyLimit) {
                state->handled = true;  // Answered now; the library closes the connection after it.
                if (guarded) server.guard_.LingerOnClose(guarded);
                return Queue(connection, server.handler_.TooLarge(state->request));
            }
            state->request.body.reserve(static_cast<size_t>(announced));
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            std::string& body = state->request.body;
            if (state->discarded > 0 || body.size() + *uploadSize > state->bodyLimit) {
                // A body of no announced length (chunked) over the limit: read on, up to a bound,
                // so the client reads a 413 at its end rather than a reset.
                state->discarded += *uploadSize;
                *uploadSize = 0;
                return state->discarded <= kMaxDiscardedBody ? MHD_YES : MHD_NO;
            }
            body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (state->discarded > 0 && !state->handled) {
            state->handled = true;
            HttpResponse tooLarge = server.handler_.TooLarge(state->request);
            tooLarge.SetHeader("Connection", "close");
            return Queue(connection, tooLarge);
        }
        if (!state->handled) {
            state->handled = true;
            return Begin(server, connection, *state);
        }
        std::lock_guard lock(state->mutex);
        if (!state->answer) return MHD_YES;
        const MHD_Result queued = Queue(connection, *state->answer);
        state->answer.reset();
        return queued;
    }

    static HttpRequest HeadOf(MHD_Connection* connection, const char* method, const std::string& target) {
        const ConnectionGuard::Connection* guarded = GuardedOf(connection);
        HttpRequest request;
        request.method = method;
        request.target = target;
        request.peer = guarded ? guarded->Address() : "";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &request.headers);
        return request;
    }

    static MHD_Result Begin(HttpServer& server, MHD_Connection* connection, RequestState& state) {
        server.handler_.Handle(state.request, [&state, connection](HttpResponse response) {
            std::lock_guard lock(state.mutex);
            state.answer = std::move(response);
            if (state.suspended) MHD_resume_connection(connection);
        });
        std::lock_guard lock(state.mutex);
        if (state.answer) {
            const MHD_Result queued = Queue(connection, *state.answer);
            state.answer.reset();
            return queued;
        }
        MHD_suspend_connection(connection);
        state.suspended = true;
        return MHD_YES;
    }
};

HttpServer::HttpServer(HttpHandler& handler, HttpServerOptions options)
    : handler_(handler), guard_(CappedAt(options.connections, options.maxConnections), std::move(options.unbounded)) {
    listenFd_ = ListenOn(options.host, options.port, options.listenBacklog, port_);
    const auto longest = std::max(options.connections.headerTimeout, options.connections.bodyTimeout);
    // The library's own idle limit only backs up the guard's.
    const auto idleSeconds = static_cast<unsigned>(std::ceil(longest.count() / 1000.0)) + 1;
    unsigned flags =
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    if (options.tls) flags |= MHD_USE_TLS;
    MHD_OptionItem tlsOptions[] = {
        {options.tls ? MHD_OPTION_HTTPS_CERT_CALLBACK : MHD_OPTION_END, 0,
         reinterpret_cast<void*>(&TlsCertificate::SelectCertificate)},
        {MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(options.tlsPriorities.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    if (options.tls) options.tls->MakeActive();
    daemon_ = MHD_start_daemon(
        flags, 0, &Callbacks::OnAccept, this, &Callbacks::OnRequest, this, MHD_OPTION_LISTEN_SOCKET, listenFd_,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(options.threads), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(options.maxConnections) + kClosingRoom, MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::OnConnection,
        this, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this, MHD_OPTION_URI_LOG_CALLBACK,
        &Callbacks::OnTarget, this, MHD_OPTION_ARRAY, tlsOptions, MHD_OPTION_END);
    if (!daemon_) {
        ::close(listenFd_);
        throw std::runtime_error(options.tls ? "cannot start the HTTPS server" : "cannot start the HTTP server");
    }
}

// Runs before the members are destroyed, so the guard still exists while the library reports the
// last connections closed.
HttpServer::~HttpServer() { Stop(); }

// Not MHD_quiesce_daemon: with epoll and a thread pool it races a worker taking the listening
// socket out of its epoll set too, and libmicrohttpd 0.9.75 aborts the process when it loses
// ("Failed to remove listen FD from epoll set", seen on SIGTERM under load). The socket stays
// open until Stop; what connects meanwhile is closed unserved.
void HttpServer::StopListening() { refusing_ = true; }

void HttpServer::Stop() {
    if (!daemon_) return;
    MHD_stop_daemon(daemon_);  // Closes the listening socket too.
    daemon_ = nullptr;
    listenFd_ = -1;
}

}  // namespace lbserver
