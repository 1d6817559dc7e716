// A print server in the test's own process that answers each request it
// reads with the next bytes of a script, exactly as written: an HTTP answer
// that is well-formed, cut, lying about its length or never ending. It
// listens on 127.0.0.1 at a port of the system's choosing and serves one
// connection at a time on its own thread; a request beyond the script
// closes its connection unanswered. After a reply that closes the door, a
// new connection is never accepted: its connect waits unanswered.
#ifndef IPPCLIENT_TESTS_SCRIPTED_SERVER_H
#define IPPCLIENT_TESTS_SCRIPTED_SERVER_H

#include <ippclient/connection.h>

#include <cups/http.h>
#include <cups/ipp.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// What the server writes in answer to one request.
struct Reply
{
    std::string bytes;
    // Write one byte at a time with this pause, as a server that trickles.
    int trickleMilliseconds = 0;
    // End the connection after the bytes.
    bool close = false;
    // Let no later connection in (before the bytes are sent, so that none
    // comes first).
    bool closeTheDoor = false;
};

// A request as it reached the server.
struct Received
{
    int connection = 0; // counted from 1, in order of acceptance
    std::string requestLine;
    std::string header; // the fields, as sent
    std::string body;
    // The segments with data that the connection had brought when the
    // request was read, this one's included.
    unsigned dataSegments = 0;
};

class ScriptedServer
{
public:
    explicit ScriptedServer(std::vector<Reply> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    int port() const
    {
        return m_port;
    }

    // A connection to this server with the given time-outs; the client
    // settings name the server from now on.
    ippclient::Connection connect(const ippclient::Timeouts &timeouts = {5000}) const;

    // The requests read so far.
    std::vector<Received> received();

private:
    void serve();
    void serveConnection(int fd, int number);
    void fillBacklog();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_current{-1};
    std::mutex m_mutex;
    std::deque<Reply> m_script;
    std::vector<Received> m_received;
    std::vector<int> m_fillers; // connections that keep the backlog full
    bool m_doorClosed = false;
    bool m_stopping = false;
    std::condition_variable m_stopped;
    std::thread m_thread;
};

// An IPP answer with the given status, naming one job so that the answer
// can be told from any other: encoded by libcups, without HTTP framing.
std::string ippAnswer(ipp_status_t status, int jobId, const char *message = nullptr);

// A job list of about the given size in bytes, encoded by libcups.
std::string largeIppAnswer(std::size_t bytes);

// The HTTP framing of a body: a 200 answer whose Content-Length is the size
// of the body unless another length is given.
std::string httpOk(const std::string &body, long contentLength = -1);

// A 200 answer that sends the body in chunks of the given sizes, in turn.
std::string httpOkChunked(const std::string &body, const std::vector<std::size_t> &sizes);

// An answer of a status line and Content-Length: 0, with extra header lines
// (each ending in CRLF).
std::string httpBare(int status, const char *reason, const std::string &fields = {});

// The job-id of the answer's first job, or 0.
int firstJobId(ipp_t *answer);

// A Get-Jobs request for the caller to hand on.
ipp_t *getJobsRequest();

// What the caller of exchangeRequest relies on after one request.
struct Outcome
{
    int jobId = 0; // 0: no answer
    ipp_status_t status = IPP_STATUS_OK;
    std::string message;
    bool answerTooLarge = false;
};

// Sends a Get-Jobs request on the connection through exchangeRequest.
Outcome exchange(ippclient::Connection &connection);

} // namespace testsupport

#endif
