/*
 * Runs HTTP transfers on one worker thread and hands their results to the main thread. buildSpec
 * checks a request and turns it into a spec, start() queues the transfer, and the worker drives it
 * through a curl multi handle. Callbacks are not called on the worker: they are posted to a queue
 * that pump() empties on the caller's thread. Cancelling sets a flag that both sides check.
 * buildSpec must succeed before start(), because it also loads libcurl, and the curl calls go
 * through pointers that are null until then.
 */
#include "platform/net/HttpEngine.hpp"

#include <array>
#include <string_view>

// libcurl is opened by the first request, not at start-up: a game that answers from its packaged files never
// loads it, nor the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH ...), nor their start-up work.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/Redact.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/SharedLibrary.hpp"
#include "platform/system/Trace.hpp"

namespace platform::net::detail {

namespace {

// The functions of libcurl this file calls, found once in the library opened by the first request.
struct CurlApi {
  // decltype takes just the type of the function, so naming it here needs no link against libcurl.
  // The pointers stay null until initCurl binds them.
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  bool loaded = false;
  std::string problem;  // why it could not be loaded
};

CurlApi& curlApiStore() {
  static CurlApi api;
  return api;
}

const CurlApi& curlApi() { return curlApiStore(); }

// Opens the library and initialises it, once; false (with the reason in `problem`) when it cannot be had.
bool initCurl() {
  // A static initialised by a lambda runs once even when several threads arrive together. A
  // failure is remembered too, so later requests get the same answer without another try.
  static const bool done = [] {
    CurlApi& api = curlApiStore();
    // This and the pointer table are complete before the Engine constructor ends, so at exit they
    // are destroyed after the Engine, whose destructor still calls curl.
    static system::SharedLibrary library;
    if (!library.open("libcurl.so.4", "the network library")) {
      api.problem = library.problem();
      return false;
    }
    bool ok = true;
    // bind stands left of && so that it runs for each name, even after an earlier one was not
    // found.
    ok = library.bind(api.global_init, "curl_global_init") && ok;
    ok = library.bind(api.easy_init, "curl_easy_init") && ok;
    ok = library.bind(api.easy_cleanup, "curl_easy_cleanup") && ok;
    ok = library.bind(api.easy_setopt, "curl_easy_setopt") && ok;
    ok = library.bind(api.easy_getinfo, "curl_easy_getinfo") && ok;
    ok = library.bind(api.easy_strerror, "curl_easy_strerror") && ok;
    ok = library.bind(api.free, "curl_free") && ok;
    ok = library.bind(api.multi_init, "curl_multi_init") && ok;
    ok = library.bind(api.multi_cleanup, "curl_multi_cleanup") && ok;
    ok = library.bind(api.multi_add_handle, "curl_multi_add_handle") && ok;
    ok = library.bind(api.multi_remove_handle, "curl_multi_remove_handle") && ok;
    ok = library.bind(api.multi_perform, "curl_multi_perform") && ok;
    ok = library.bind(api.multi_poll, "curl_multi_poll") && ok;
    ok = library.bind(api.multi_info_read, "curl_multi_info_read") && ok;
    ok = library.bind(api.multi_wakeup, "curl_multi_wakeup") && ok;
    ok = library.bind(api.slist_append, "curl_slist_append") && ok;
    ok = library.bind(api.slist_free_all, "curl_slist_free_all") && ok;
    ok = library.bind(api.url, "curl_url") && ok;
    ok = library.bind(api.url_cleanup, "curl_url_cleanup") && ok;
    ok = library.bind(api.url_get, "curl_url_get") && ok;
    ok = library.bind(api.url_set, "curl_url_set") && ok;
    if (!ok) {
      api.problem = library.problem();
      return false;
    }
    // Must come before other curl calls; being inside the once-only block, it cannot run twice.
    api.global_init(CURL_GLOBAL_DEFAULT);
    api.loaded = true;
    return true;
  }();
  return done;
}

}  // namespace

// From here on the usual curl names go through the loaded pointers, so the code below reads like
// ordinary libcurl use. The macros must stay below CurlApi, whose decltype lines need the real
// names.
#define curl_global_init (curlApi().global_init)
#define curl_easy_init (curlApi().easy_init)
#define curl_easy_cleanup (curlApi().easy_cleanup)
#undef curl_easy_setopt  // curl.h names these two itself
#define curl_easy_setopt (curlApi().easy_setopt)
#undef curl_easy_getinfo
#define curl_easy_getinfo (curlApi().easy_getinfo)
#define curl_easy_strerror (curlApi().easy_strerror)
#define curl_free (curlApi().free)
#define curl_multi_init (curlApi().multi_init)
#define curl_multi_cleanup (curlApi().multi_cleanup)
#define curl_multi_add_handle (curlApi().multi_add_handle)
#define curl_multi_remove_handle (curlApi().multi_remove_handle)
#define curl_multi_perform (curlApi().multi_perform)
#define curl_multi_poll (curlApi().multi_poll)
#define curl_multi_info_read (curlApi().multi_info_read)
#define curl_multi_wakeup (curlApi().multi_wakeup)
#define curl_slist_append (curlApi().slist_append)
#define curl_slist_free_all (curlApi().slist_free_all)
#define curl_url (curlApi().url)
#define curl_url_cleanup (curlApi().url_cleanup)
#define curl_url_get (curlApi().url_get)
#define curl_url_set (curlApi().url_set)

namespace {

// What the worker hands to the main thread, emptied by pump().
struct MainQueue {
  std::mutex mutex;
  // Signalled on each post, so waitForEvents can return before its time is up.
  std::condition_variable ready;
  std::vector<std::function<void()>> items;
};

MainQueue& mainQueue() {
  // Never deleted, so a post made while statics are being destroyed still finds a live queue.
  static MainQueue& queue = *new MainQueue();
  return queue;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Accepts HTTP token characters only: "X-Id" passes, while "X Id", "X:Id" and an empty name do
// not.
bool validHeaderName(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

// A line break would end the header and begin another one, and a zero byte would cut the text
// short where it is passed to curl as a C string.
bool validHeaderValue(const std::string& value) {
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Picks out failures of certificate checks. Other TLS trouble, such as a failed handshake, is left
// to be reported as an ordinary transfer error.
bool isSecurityFailure(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

// Frees a CURLU handle and the texts curl hands out.
struct UrlHandle {
  // Calls through the bound pointer, so create a UrlHandle only after initCurl has returned true.
  // It may be null, which buildSpec checks.
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
  UrlHandle() = default;
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;

  // Returns an empty string when the part is absent or cannot be read, so callers cannot tell
  // these two apart.
  std::string get(CURLUPart part) const {
    char* text = nullptr;
    if (curl_url_get(h, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
};

void postDone(const std::shared_ptr<Transfer>& transfer, TransferResult result) {
  post([transfer, result = std::move(result)]() mutable {
    // Checked on delivery, so a cancel made after the worker queued the result still keeps onDone
    // from running.
    if (transfer->cancelled) return;
    transfer->cancelled = true;  // finished: nothing more of it is delivered
    // Taken out before the callbacks are cleared, so it can still run, by which time the transfer
    // no longer holds it.
    auto done = std::move(transfer->onDone);
    transfer->clearCallbacks();
    if (done) done(result);
  });
}

// The worker: one thread, one curl multi handle, every transfer of the process.
class Engine {
 public:
  static Engine& instance() {
    static Engine engine;
    return engine;
  }
  // True once the engine has stopped at exit: a loader held by a static and dropped after it reaches it no more.
  static bool ended() { return stopped.load(); }
  // True once a request has made the engine (and opened the library).
  static bool made() { return madeOnce.load(); }

  void start(const std::shared_ptr<Transfer>& transfer) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(transfer);
      // The thread starts with the first transfer. The mutex keeps two callers from both finding
      // it not joinable.
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    // The worker may be asleep in either of two places: on wake_ when it has no transfers, or in
    // curl_multi_poll when it has some. Both are woken, since the caller cannot know which one
    // applies.
    wake_.notify_all();
    curl_multi_wakeup(multi_);
  }

  void wake() { curl_multi_wakeup(multi_); }

 private:
  // One transfer while curl works on it. curl keeps raw pointers to this object and its error
  // buffer, so it must neither move nor be destroyed before release() has cleaned up the easy
  // handle.
  struct Active {
    std::shared_ptr<Transfer> transfer;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    system::Bytes reply;
    std::size_t maxBytes = 0;
    // Marks an abort by onWrite because of size, which curl itself reports only as a general write
    // error.
    bool tooLarge = false;
    curl_off_t lastReported = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  Engine() {
    mainQueue();  // made first, so it outlives the worker at exit
    initCurl();
    multi_ = curl_multi_init();
    madeOnce = true;
  }

  ~Engine() {
    // Set first, so that start() and cancel() stop reaching for the instance. stopping_ changes
    // under the mutex, so the worker cannot miss it between testing its condition and falling
    // asleep. The join has to precede the cleanup of multi_, which the worker uses.
    stopped = true;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
    curl_multi_cleanup(multi_);
  }

  // Static rather than members, so they can be read without creating the engine and after it is
  // gone.
  static inline std::atomic<bool> stopped{false};
  static inline std::atomic<bool> madeOnce{false};

  void run() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> fresh;
      {
        std::unique_lock lock(mutex_);
        // Sleeps here only when nothing is running. With transfers active it passes straight on,
        // picks up new ones and returns to curl.
        if (active_.empty()) wake_.wait(lock, [&] { return stopping_ || !incoming_.empty(); });
        if (stopping_) break;
        // Takes the whole list at once so that begin() runs without the mutex and start() is not
        // held up.
        fresh.swap(incoming_);
      }
      for (const auto& transfer : fresh) begin(transfer);
      dropCancelled();
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        // The handle and result are passed by value because complete() removes the handle from
        // multi_, after which the message may no longer be read.
        if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
      }
      // Waits for network activity, a wakeup or at most one second. Without the wakeup, a new or
      // cancelled transfer could go unnoticed for that long.
      if (!active_.empty()) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Transfers still running at the stop are released without a result. Their handles must leave
    // multi_ before the destructor cleans it up.
    for (auto& active : active_) release(*active);
    active_.clear();
  }

  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* active = static_cast<Active*>(user);
    const std::size_t n = size * count;
    // curl aborts when the returned count differs from n, so zero does it except for an empty
    // chunk, where 1 is returned instead.
    if (active->transfer->cancelled) return n == 0 ? 1 : 0;  // aborts the transfer
    // The right side is the room left, with min keeping the unsigned subtraction from wrapping.
    // With maxBytes 100 and 90 bytes held, a chunk of 10 is taken and one of 11 is refused.
    if (n > active->maxBytes - std::min(active->maxBytes, active->reply.size())) {
      active->tooLarge = true;
      return n == 0 ? 1 : 0;
    }
    active->reply.insert(active->reply.end(), data, data + n);
    return n;
  }

  // Runs on the worker, and a nonzero return aborts the transfer. Upload counts are ignored, and
  // an unchanged download count is not reported again.
  static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto* active = static_cast<Active*>(user);
    const auto& transfer = active->transfer;
    if (transfer->cancelled) return 1;
    if (downloadNow > 0 && downloadNow != active->lastReported) {
      active->lastReported = downloadNow;
      transfer->loaded = static_cast<double>(downloadNow);
      transfer->total = static_cast<double>(std::max<curl_off_t>(downloadTotal, 0));
      // One progress report waits at a time; it carries the latest counts when delivered.
      if (!transfer->progressQueued.exchange(true)) {
        post([transfer] {
          // Cleared before the callback runs, so counts that arrive meanwhile can queue another
          // report.
          transfer->progressQueued = false;
          if (transfer->cancelled || !transfer->onProgress) return;
          transfer->onProgress(transfer->loaded, transfer->total);
        });
      }
    }
    return 0;
  }

  void fail(const std::shared_ptr<Transfer>& transfer, const std::string& error) {
    TransferResult result;
    result.outcome = Outcome::IoError;
    result.error = error;
    postDone(transfer, std::move(result));
  }

  void begin(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->cancelled) return;
    auto active = std::make_unique<Active>();
    active->transfer = transfer;
    const TransferSpec& spec = transfer->spec;
    active->maxBytes = spec.settings.maxReplyBytes;
    CURL* easy = curl_easy_init();
    if (!easy) {
      fail(transfer, "could not start a transfer");
      return;
    }
    active->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
    // Only the web: no other scheme, not even through a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // curl_easy_setopt is variadic and does not convert its arguments: plain numbers must be
    // passed as long, and those for the _LARGE options as curl_off_t.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(spec.settings.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, spec.settings.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, spec.settings.totalTimeoutMs);
    // Refuses a reply whose announced length is over the limit. onWrite also counts what really
    // arrives, which covers replies that announce no length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(spec.settings.maxReplyBytes));
    // Keeps curl from using signals for time-outs, which do not work properly in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Certificates are always checked; there is deliberately no way to turn this off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "CopyofMOBRA");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
    // Zero switches the progress callback on; it is off by default, and cancelling a transfer that
    // receives no data relies on it too.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, active.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, active.get());

    if (spec.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (spec.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      if (spec.method == "POST" || spec.hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body.size()));
        // curl does not copy this body. It lives in transfer->spec, which Active keeps alive until
        // the handle is released, so the spec must not change while the transfer runs.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         spec.body.empty() ? "" : reinterpret_cast<const char*>(spec.body.data()));
      }
      // Setting post fields makes the request a POST, so PUT, DELETE and OPTIONS need their own
      // verb put back. Without a body, the verb replaces curl's default GET.
      if (spec.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
    }
    // The list is freed in release() and not here, since curl reads it during the transfer.
    for (const auto& line : spec.headers) active->headers = curl_slist_append(active->headers, line.c_str());
    if (active->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->headers);

    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      release(*active);
      fail(transfer, "could not start a transfer");
      return;
    }
    // Posted before curl first works on this transfer, so onOpen is delivered ahead of its
    // progress and result.
    post([transfer] {
      if (!transfer->cancelled && transfer->onOpen) transfer->onOpen();
    });
    active_.push_back(std::move(active));
  }

  // The handle leaves multi_ before it is cleaned up, and the header list it refers to is freed
  // last. The pointers are then nulled, so a second call does nothing.
  void release(Active& active) {
    if (active.easy) {
      curl_multi_remove_handle(multi_, active.easy);
      curl_easy_cleanup(active.easy);
      active.easy = nullptr;
    }
    curl_slist_free_all(active.headers);
    active.headers = nullptr;
  }

  // Runs before each curl_multi_perform, so cancelled transfers give up their handles without a
  // result being posted.
  void dropCancelled() {
    for (auto it = active_.begin(); it != active_.end();) {
      if ((*it)->transfer->cancelled) {
        release(**it);
        it = active_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void complete(CURL* easy, CURLcode code) {
    const auto it = std::find_if(active_.begin(), active_.end(), [easy](const auto& a) { return a->easy == easy; });
    if (it == active_.end()) return;
    Active& active = **it;
    const auto transfer = active.transfer;

    TransferResult result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    char* effective = nullptr;
    // The text belongs to the easy handle, so it is copied into the result before release()
    // destroys it.
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
      result.responseUrl = effective;
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    result.redirected = redirects > 0;
    // curl does not fill the buffer for every failure; the general text for the code stands in
    // then.
    const std::string detail = active.errorBuffer[0] ? std::string(active.errorBuffer) : curl_easy_strerror(code);

    if (code == CURLE_OK) {
      // curl counts any complete reply as a success, so the status decides here: 204 is Ok, while
      // 404 becomes HttpError with the text "HTTP status 404". The body is kept in both cases.
      result.outcome = status >= 200 && status < 300 ? Outcome::Ok : Outcome::HttpError;
      if (result.outcome == Outcome::HttpError) result.error = "HTTP status " + std::to_string(status);
      result.body = std::move(active.reply);
    } else if (active.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      // The outcome is not set here, nor for time-outs and other failures: they keep the value a
      // new TransferResult starts with.
      result.error = "reply larger than " + std::to_string(active.maxBytes) + " bytes";
    } else if (isSecurityFailure(code)) {
      result.outcome = Outcome::SecurityError;
      result.error = detail;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.error = "timed out: " + detail;
    } else {
      result.error = detail;
    }
    if (!transfer->cancelled) {
      transfer->loaded = static_cast<double>(result.body.size());
      postDone(transfer, std::move(result));
    }
    release(active);
    active_.erase(it);
  }

  std::mutex mutex_;  // guards incoming_, stopping_ and the start of thread_
  std::condition_variable wake_;
  std::vector<std::shared_ptr<Transfer>> incoming_;
  bool stopping_ = false;
  std::thread thread_;
  // Driven by the worker. Other threads may only call curl_multi_wakeup on it while the worker
  // runs.
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Active>> active_;  // worker thread only
};

}  // namespace

// Returns false with a reason in error, in which case spec may be partly filled and must not be
// started. Method and URL faults refuse the request, while an invalid header or content type is
// just left out.
bool buildSpec(const URLRequest& request, TransferSpec& spec, std::string& error) {
  if (!initCurl()) {
    error = curlApi().problem;
    return false;
  }
  spec = TransferSpec{};
  // Copied into the spec on the caller's thread, so the worker never reads the shared settings and
  // a later change affects only requests built after it.
  spec.settings = transferSettings();
  spec.method = upper(request.method.empty() ? std::string("GET") : request.method);
  static constexpr std::array<std::string_view, 6> kMethods = {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS"};
  if (std::find(kMethods.begin(), kMethods.end(), spec.method) == kMethods.end()) {
    error = "unknown request method";
    return false;
  }

  UrlHandle url;
  // The URL needs a scheme, as no default is allowed: "host/page" fails here. Schemes that curl
  // knows but this engine does not load are caught by the next check.
  if (!url.h || curl_url_set(url.h, CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK) {
    error = "malformed URL or a scheme other than http and https";
    return false;
  }
  const std::string scheme = url.get(CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    error = "only http and https URLs are loaded";
    return false;
  }
  if (url.get(CURLUPART_HOST).empty()) {
    error = "URL without a host";
    return false;
  }
  // A fragment is for the client's own use and is not part of a request, so it is removed.
  curl_url_set(url.h, CURLUPART_FRAGMENT, nullptr, 0);

  const bool bodyless = spec.method == "GET" || spec.method == "HEAD";
  std::string contentType = request.contentType;
  if (bodyless) {
    // Fields or text go into the query; bytes have no place in a GET.
    if (std::holds_alternative<system::Bytes>(request.data)) {
      if (urlDataPresent(request.data)) TRACE("bytes of a " + spec.method + " request are not sent");
    } else if (urlDataPresent(request.data)) {
      const std::string query = urlDataText(request.data);
      if (curl_url_set(url.h, CURLUPART_QUERY, query.c_str(), CURLU_APPENDQUERY) != CURLUE_OK) {
        error = "the request data does not fit in a URL";
        return false;
      }
    }
  } else {
    spec.body = urlDataBytes(request.data);
    // A POST counts as having a body even without data, while a PUT, DELETE or OPTIONS without
    // data has none and gets no default content type.
    spec.hasBody = !std::holds_alternative<std::monostate>(request.data) || spec.method == "POST";
    if (contentType.empty() && spec.hasBody)
      contentType = std::holds_alternative<system::Bytes>(request.data) ? "application/octet-stream"
                                                                        : "application/x-www-form-urlencoded";
  }
  // Read back from the handle, so it includes the appended query and lacks the fragment.
  spec.url = url.get(CURLUPART_URL);
  if (spec.url.empty()) {
    error = "malformed URL";
    return false;
  }

  if (!contentType.empty()) {
    if (validHeaderValue(contentType))
      spec.headers.push_back("Content-Type: " + contentType);
    else
      TRACE("content type with a line break dropped");
  }
  // No "Expect: 100-continue" round trip before a body.
  if (!bodyless) spec.headers.emplace_back("Expect:");
  for (const auto& header : request.requestHeaders) {
    if (!validHeaderName(header.name) || !validHeaderValue(header.value)) {
      TRACE("request header dropped: not a valid header name or value");
      continue;
    }
    spec.headers.push_back(header.name + ": " + header.value);
  }
  return true;
}

void start(const std::shared_ptr<Transfer>& transfer) {
  // Once the engine has been destroyed its instance must not be used, so the transfer fails
  // through the queue instead.
  if (Engine::ended()) {
    failLater(transfer, "the program is ending");
    return;
  }
  Engine::instance().start(transfer);
}

void cancel(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer || transfer->cancelled) return;
  // The flag makes the worker abort or skip the transfer and makes deliveries already queued do
  // nothing. The wake below lets the worker act without sitting out its poll.
  transfer->cancelled = true;
  transfer->clearCallbacks();
  // No engine yet: nothing was started that could wait for this.
  if (!Engine::ended() && Engine::made()) Engine::instance().wake();
}

// The failure travels through the queue like any other result, so onDone does not run inside the
// caller's own call.
void failLater(const std::shared_ptr<Transfer>& transfer, std::string error) {
  TransferResult result;
  result.outcome = Outcome::IoError;
  result.error = std::move(error);
  postDone(transfer, std::move(result));
}

void post(std::function<void()> fn) {
  MainQueue& queue = mainQueue();
  {
    std::lock_guard lock(queue.mutex);
    queue.items.push_back(std::move(fn));
  }
  queue.ready.notify_all();
}

}  // namespace platform::net::detail

namespace platform::net {

namespace {
TransferSettings& settingsStore() {
  static TransferSettings settings;
  return settings;
}

// Deliveries still queued belong to an earlier test; transfers in flight run out on the worker.
const system::ResetRegistration resetOfTransfers{"platform::net transfers", [] {
                                                   settingsStore() = TransferSettings();
                                                   auto& queue = detail::mainQueue();
                                                   // post() may be running on the worker at the same
                                                   // moment, so clearing needs the lock.
                                                   std::lock_guard lock(queue.mutex);
                                                   queue.items.clear();
                                                 },
                                                 system::Resets::Layer::Platform};
}  // namespace

const TransferSettings& transferSettings() { return settingsStore(); }

void setTransferSettings(const TransferSettings& settings) {
  // One bad value refuses the whole set and the former settings stay. Zero redirects is allowed,
  // and a redirect then fails the transfer.
  if (settings.connectTimeoutMs <= 0 || settings.totalTimeoutMs <= 0 || settings.maxRedirects < 0 ||
      settings.maxReplyBytes == 0) {
    TRACE("transfer settings refused: time-outs and reply size must be positive, redirects not negative");
    return;
  }
  settingsStore() = settings;
}

int pump() {
  auto& queue = detail::mainQueue();
  std::vector<std::function<void()>> items;
  {
    std::lock_guard lock(queue.mutex);
    // Swapped out under the lock and run without it, so a function may itself call post(). What it
    // posts waits for the next pump, which keeps one call from going on endlessly.
    items.swap(queue.items);
  }
  for (auto& fn : items) fn();
  return static_cast<int>(items.size());
}

// Only waits and runs nothing: true means pump() has work. Items already queued return at once,
// and a negative time is treated as zero, a plain check.
bool waitForEvents(double milliseconds) {
  auto& queue = detail::mainQueue();
  std::unique_lock lock(queue.mutex);
  return queue.ready.wait_for(lock, std::chrono::duration<double, std::milli>(std::max(0.0, milliseconds)),
                              [&] { return !queue.items.empty(); });
}

void fetchBytes(const std::string& url, FetchDone done) {
  // After this returns, only the engine and queued functions hold the transfer. The callback does
  // not capture it, so no ownership cycle keeps it alive.
  auto transfer = std::make_shared<detail::Transfer>();
  // done gets the bytes with an empty error, or no bytes and the reason. The URL is captured for
  // the trace, where it appears redacted.
  transfer->onDone = [done = std::move(done), url](detail::TransferResult& result) {
    if (!done) return;
    if (result.outcome == detail::Outcome::Ok) {
      done(std::move(result.body), "");
    } else {
      TRACE("could not fetch " + redactUrl(url) + ": " + result.error);
      done(std::nullopt, result.error);
    }
  };
  std::string error;
  if (!detail::buildSpec(URLRequest(url), transfer->spec, error)) {
    detail::failLater(transfer, error);
    return;
  }
  detail::start(transfer);
}

}  // namespace platform::net

#undef curl_global_init
#undef curl_easy_init
#undef curl_easy_cleanup
#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_easy_strerror
#undef curl_free
#undef curl_multi_init
#undef curl_multi_cleanup
#undef curl_multi_add_handle
#undef curl_multi_remove_handle
#undef curl_multi_perform
#undef curl_multi_poll
#undef curl_multi_info_read
#undef curl_multi_wakeup
#undef curl_slist_append
#undef curl_slist_free_all
#undef curl_url
#undef curl_url_cleanup
#undef curl_url_get
#undef curl_url_set
