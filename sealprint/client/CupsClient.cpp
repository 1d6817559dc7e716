/*
 * Holds one connection to the print server and turns each job query or operation into an IPP
 * request on it. Callers open the connection with connectToServer first; without one the queries
 * and operations come back empty or false and report nothing. Requests are built and sent in
 * doRequest, which picks the attributes by operation code, and answers that carry jobs go through
 * parseJobs into JobInfo records. Failures end in reportFailure, except where a caller takes the
 * server's "not found" as an answer, as lookUpJob does.
 */
#include "CupsClient.h"

#include <ippclient/connection.h>
#include <ippclient/job_pages.h>
#include <printserver/jobs.h>
#include <printserver/printserver.h>
#include <printserver/request_uri.h>
#include <ippclient/request.h>
#include <ippclient/subscription.h>
#include <terminal/display.h>

#include <QHash>

#include <utility>

namespace {

namespace ps = printserver;

// Targets are named with the port, as this program has always named them.
QByteArray serverUri()
{
    // The URI is written into a stack buffer, and the returned QByteArray is a copy that outlives
    // it.
    char uri[HTTP_MAX_URI];
    ps::serverUri(uri, sizeof(uri), ippPort());
    return QByteArray(uri);
}

QByteArray jobUri(int jobId)
{
    char uri[HTTP_MAX_URI];
    ps::jobUri(uri, sizeof(uri), ippPort(), jobId);
    return QByteArray(uri);
}

void addUri(ipp_t *request, const char *name, const QByteArray &uri)
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, name, nullptr, uri.constData());
}

void addText(ipp_t *request, ipp_tag_t group, ipp_tag_t tag, const char *name, const QString &value)
{
    // The temporary UTF-8 bytes last until the call ends, which is enough because libcups copies
    // the string into the request.
    ippAddString(request, group, tag, name, nullptr, value.toUtf8().constData());
}

void addRequestedAttributes(ipp_t *request)
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, ps::kAttrRequestedAttributes,
                  static_cast<int>(ps::kRequestedJobAttributeCount), nullptr,
                  ps::kRequestedJobAttributes);
}

// One job is also asked for its marking values, so that the marking can be
// checked after the marking command; a listing does without them.
void addRequestedJobAttributes(ipp_t *request)
{
    // The common list has to be added first: the lookup below finds that attribute and extends it.
    addRequestedAttributes(request);
    ipp_attribute_t *requested =
        ippFindAttribute(request, ps::kAttrRequestedAttributes, IPP_TAG_KEYWORD);
    // Setting the element at the current count appends: with 12 names present the first goes to
    // index 12, the next to 13. The attribute is passed by address because libcups may move it
    // when it grows.
    for (const char *name : ps::kMarkingValueAttributes)
        ippSetString(request, &requested, ippGetCount(requested), name);
}

// Puts the job's name into the job group. The stored bytes are preferred because job.name has been
// trimmed and decoded; it serves only when storedName is null, that is, when takeStoredName found
// no name value for this record.
void addJobName(ipp_t *request, const JobInfo &job)
{
    // A name the server did not show is one it keeps from this user, not
    // a missing one: it stays as the server holds it.
    if (!job.shows(ps::JobField::Name))
        return;
    // What the server holds goes back as it came: its bytes, valid UTF-8
    // or not, and its language.
    const QByteArray name = job.storedName.isNull() ? job.name.toUtf8() : job.storedName;
    // A name that came with a language must go back under the name-with-language tag, or the
    // language would be lost; a name without one goes under the plain tag.
    if (!job.storedNameLanguage.isEmpty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_NAMELANG, ps::kAttrJobName,
                     job.storedNameLanguage.constData(), name.constData());
    else
        ippAddString(request, IPP_TAG_JOB, ps::kTagJobName, ps::kAttrJobName, nullptr,
                     name.constData());
}

} // namespace

CupsClient::CupsClient(FailureReport report) : m_report(std::move(report))
{
}

CupsClient::~CupsClient()
{
    closeConnection();
}

bool CupsClient::isConnected() const
{
    return m_connection.has_value();
}

bool CupsClient::connectToServer()
{
    // An open connection is kept as it is and not tested here, so repeated calls cost nothing.
    if (m_connection)
        return true;
    auto opened = ippclient::Connection::open(ippclient::Timeouts{kConnectTimeoutMsec});
    if (!opened) {
        const ippclient::ConnectFailure &failure = opened.failure();
        // The library's texts are in the locale's character set, so they are decoded as such
        // before they go to the report. A local socket has no port, hence the two forms of the
        // message.
        const QString server = QString::fromLocal8Bit(failure.server.c_str());
        const QString reason = QString::fromLocal8Bit(failure.reason.c_str());
        m_report(tr("Unable to connect to server:"),
                 failure.localSocket
                     ? tr("%1: %2").arg(server, reason)
                     : tr("%1 on port %2: %3").arg(server).arg(failure.port).arg(reason));
        return false;
    }
    m_connection.emplace(std::move(opened.value()));
    return true;
}

void CupsClient::closeConnection()
{
    // Does nothing when no connection is open, so the destructor may call it after an explicit
    // close.
    m_connection.reset();
}

// Asks for one page after another until the pages object says there are no more, and keeps only
// the held jobs. A stop or a failure on a later page drops what was read before, so a caller gets
// the whole listing or none, not a part of it.
std::optional<JobList> CupsClient::getJobs(const std::function<bool()> &stopped)
{
    if (!isConnected())
        return std::nullopt;
    JobList held;
    ippclient::JobPages pages(m_connection->timeouts());
    // Most jobs share one of a few owners: each is kept once.
    constexpr int kSharedOwners = 4096;
    QHash<QString, QString> owners;
    while (pages.more()) {
        if (stopped && stopped())
            return std::nullopt;
        // The default JobInfo is a filler, since a listing names no job; the pages object adds its
        // own attributes to the request.
        ippclient::RequestResult answer = doRequest(ps::kGetJobs, JobInfo(), &pages);
        if (!answer) {
            reportFailure(answer.failure());
            return std::nullopt;
        }
        if (!pages.read(answer->get())) {
            reportFailure(ippclient::answerTooLarge());
            return std::nullopt;
        }
        // The tables show no more of a text than this.
        const JobList page = parseJobs(answer->get(), terminal::kKeptCellCharacters);
        // Each job is taken by value because its owner string may be replaced below. An answer
        // without job attributes still yields one default record with id -1, which goes through
        // the same test.
        for (JobInfo job : page) {
            if (jobWait(job) == ps::JobWait::None || !pages.takes(job.id))
                continue;
            // Assigning the QString already kept makes the job share its buffer: 10000 jobs of 3
            // owners hold 3 owner strings. Once 4096 owners are kept, a further one is still
            // listed but with a string of its own, which bounds the table.
            const auto shared = owners.constFind(job.owner);
            if (shared != owners.constEnd())
                job.owner = shared.value();
            else if (owners.size() < kSharedOwners)
                owners.insert(job.owner, job.owner);
            held.append(job);
        }
    }
    return held;
}

std::optional<JobInfo> CupsClient::getJobAttributes(int jobId, bool *missing)
{
    // Cleared before anything can return, so the caller may read it after each outcome.
    if (missing != nullptr)
        *missing = false;
    if (!isConnected())
        return std::nullopt;
    // Only the id is needed to ask. If the server says it holds no such job, that is reported as a
    // failure only when the caller passed no missing flag; other failures are reported either way.
    const ippclient::RequestResult answer = doRequest(ps::kGetJobAttributes, jobWithId(jobId));
    if (!answer) {
        // A server that holds no such job answered; the caller tells it.
        if (missing != nullptr && answer.failure().refusal &&
            answer.failure().status == IPP_STATUS_ERROR_NOT_FOUND)
            *missing = true;
        else
            reportFailure(answer.failure());
        return std::nullopt;
    }
    // Taking the first record is sound even for an empty answer, because parseJobs gives at least
    // one; its id is then still -1 and the check below turns it away.
    JobInfo job = parseJobs(answer.value().get()).first();
    // Walks the same answer a second time, from its first attribute, so it can follow parseJobs
    // without any reset.
    takeStoredName(answer.value().get(), job);
    // Only the job that was asked for may be acted on.
    if (job.id != jobId)
        return std::nullopt;
    return job;
}

bool CupsClient::setJobAttributes(const JobInfo &job)
{
    // Sends the name and the copies. The record should come from getJobAttributes, whose stored
    // name goes back byte for byte, and must hold the wanted number of copies, since that is sent
    // whatever it is.
    return sendOperation(ps::kSetJobAttributes, job);
}

bool CupsClient::setJobMacAttributes(const JobInfo &job)
{
    // Sends all four marking values together, so one left empty in the record goes out as an empty
    // text.
    return sendOperation(ps::kMacSetJobAttributes, job);
}

bool CupsClient::sendMarkCommand(int jobId)
{
    // Carries nothing but the job's URI; the marking values travel separately, through
    // setJobMacAttributes.
    return sendOperation(ps::kMacMarkJob, jobWithId(jobId));
}

bool CupsClient::releaseJob(int jobId)
{
    return sendOperation(ps::kReleaseJob, jobWithId(jobId));
}

bool CupsClient::deleteJob(int jobId)
{
    // Cancel-Job with purge-job removes exactly this job; Purge-Jobs would
    // empty the whole server.
    return sendOperation(ps::kCancelJob, jobWithId(jobId));
}

// Has three outcomes: answered with a job, answered without one when the server holds no such job,
// and not answered, after a report. Unlike getJobAttributes it does not take the stored name, so
// its record is for looking at, not for writing the name back.
CupsClient::LookUp CupsClient::lookUpJob(int jobId)
{
    LookUp lookUp;
    if (!isConnected())
        return lookUp;
    const ippclient::RequestResult answer = doRequest(ps::kGetJobAttributes, jobWithId(jobId));
    if (!answer) {
        // The server's word that it holds no such job is an answer.
        const ippclient::RequestError &failure = answer.failure();
        lookUp.answered = failure.refusal && failure.status == IPP_STATUS_ERROR_NOT_FOUND;
        if (!lookUp.answered)
            reportFailure(failure);
        return lookUp;
    }
    lookUp.answered = true;
    const JobInfo job = parseJobs(answer.value().get()).first();
    // A record under another number is not handed on as the job asked for.
    if (job.id == jobId)
        lookUp.job = job;
    return lookUp;
}

std::unique_ptr<ippclient::Subscription>
CupsClient::subscription(const ippclient::WatchSettings &settings)
{
    if (!isConnected())
        return nullptr;
    return std::make_unique<ippclient::Subscription>(*m_connection, settings);
}

JobInfo CupsClient::jobWithId(int jobId)
{
    // The other fields keep their defaults, which is enough for operations that doRequest builds
    // from the id alone.
    JobInfo job;
    job.id = jobId;
    return job;
}

bool CupsClient::sendOperation(ipp_op_t operation, const JobInfo &job)
{
    if (!isConnected())
        return false;
    const ippclient::RequestResult answer = doRequest(operation, job);
    if (!answer)
        reportFailure(answer.failure());
    // True means that the request got a successful answer; its contents are dropped here.
    return answer.ok();
}

// Needs an open connection, which it uses unchecked: each caller tests isConnected first. The page
// counts for Get-Jobs only, and the record's fields beyond the id only for the two
// attribute-setting operations.
ippclient::RequestResult CupsClient::doRequest(ipp_op_t operation, const JobInfo &job,
                                               const ippclient::JobPages *page)
{
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, ps::kAttrRequestingUserName, nullptr,
                 cupsUser());

    // The server's own operations lie outside libcups's enumeration.
    switch (static_cast<int>(operation)) {
    case ps::kGetJobAttributes:
        addUri(request, ps::kAttrJobUri, jobUri(job.id));
        addRequestedJobAttributes(request);
        break;
    case ps::kGetJobs:
        addUri(request, ps::kAttrPrinterUri, serverUri());
        addRequestedAttributes(request);
        if (page != nullptr)
            page->addTo(request);
        break;
    // Here the job is named by the server's URI and a job number, where the other single-job
    // operations use a job URI.
    case ps::kReleaseJob:
        ippAddInteger(request, IPP_TAG_OPERATION, ps::kTagJobId, ps::kAttrJobId, job.id);
        addUri(request, ps::kAttrPrinterUri, serverUri());
        break;
    case ps::kCancelJob:
        addUri(request, ps::kAttrJobUri, jobUri(job.id));
        ippAddBoolean(request, IPP_TAG_OPERATION, ps::kAttrPurgeJob, 1);
        break;
    case ps::kSetJobAttributes:
        // The target comes before the job attributes because IPP wants the operation group ahead
        // of the job group.
        addUri(request, ps::kAttrJobUri, jobUri(job.id));
        addJobName(request, job);
        ippAddInteger(request, IPP_TAG_JOB, ps::kTagCopies, ps::kAttrCopies, job.copies);
        break;
    case ps::kMacSetJobAttributes:
        addUri(request, ps::kAttrJobUri, jobUri(job.id));
        addText(request, IPP_TAG_JOB, ps::kTagMacValue, ps::kAttrMacInvNum, job.inventoryNumber);
        addText(request, IPP_TAG_JOB, ps::kTagMacValue, ps::kAttrMacOwnerPhone, job.ownerPhone);
        addText(request, IPP_TAG_JOB, ps::kTagMacValue, ps::kAttrMacWorkplaceId, job.workplaceId);
        addText(request, IPP_TAG_JOB, ps::kTagMacValue, ps::kAttrMacDistribution, job.distribution);
        break;
    case ps::kMacMarkJob:
        addUri(request, ps::kAttrJobUri, jobUri(job.id));
        break;
    // An operation without a case of its own would go out with the user name but no target, so a
    // new one needs its case above.
    default:
        break;
    }

    // The request is consumed.
    return ippclient::exchangeRequest(*m_connection, request, ps::kJobsResource);
}

// The library's flags are tested in turn and the first one set decides the text; with none set,
// the library's own message is used.
QString CupsClient::reasonOf(const ippclient::RequestError &error)
{
    if (error.answerTooLarge)
        return tr("The server's answer is too large");
    if (error.answerCutShort)
        return tr("The server's answer ended early");
    if (error.answerMalformed)
        return tr("The server's answer is not a valid IPP message");
    return QString::fromLocal8Bit(error.message.c_str());
}

void CupsClient::reportFailure(const ippclient::RequestError &error)
{
    // A refusal's text is the server's status-message, which may not be
    // clean; any other is the library's, in the locale's character set.
    if (error.refusal)
        m_report(tr("Error while requesting:"), QString::fromUtf8(error.message.c_str()));
    else
        m_report(tr("Can not do request:"), reasonOf(error));
}
