// The IPP operations of the simulated server, with the statuses a CUPS 2.4
// scheduler gives: checking a request, carrying it out on the job store and
// building the response.
#ifndef SIMSERVER_OPERATIONS_H
#define SIMSERVER_OPERATIONS_H

#include "ipp_json.h"
#include "job_store.h"
#include "scenario.h"
#include "subscriptions.h"

#include <map>
#include <string>
#include <vector>

namespace simserver {

// A response to request (which may be null or half read) with status and,
// when message is not empty, a status-message.
IppPtr statusResponse(ipp_t *request, ipp_status_t status, const std::string &message);

class Operations
{
public:
    Operations(JobStore &store, const std::map<int, std::vector<JobSpec>> &marking,
               const AdminSpec &admins, bool authEnabled)
        : store_(store), marking_(marking), admins_(admins), authEnabled_(authEnabled)
    {
    }

    // Carries out one request; user is the authenticated user or empty,
    // documentBytes the size of the document that came with it. changed is
    // set when the jobs or printers changed. httpStatus is HTTP_STATUS_OK,
    // or, for a user who may not do this, 401 (403 for an authenticated
    // one), as cupsd; the response is then not to be sent.
    IppPtr carryOut(ipp_t *request, const std::string &user, long long documentBytes, bool *changed,
                    http_status_t *httpStatus);

    // A job of the scenario that arrives now (job-created).
    void jobArrived(const JobSpec &arrival);

    // The jobs the last Get-Jobs looked at as cupsd 2.4 walks its lists
    // (every job it knows for which-jobs all, completed, aborted and
    // canceled; the jobs not finished for the others; those named by
    // job-ids), and how many of them were finished: each of those costs
    // cupsd a load from disk once it has unloaded the job. jobs is -1
    // after any other request.
    struct Examined
    {
        int jobs = -1;
        int finished = 0;
    };
    const Examined &examined() const
    {
        return examined_;
    }

private:
    struct Call; // one request being carried out

    bool checkRequest(Call &call);
    bool findTargetJob(Call &call, Job **job);
    bool mayActOn(Call &call, const Job *job);
    Printer *printerAt(const std::string &resource);
    void getJobs(Call &call);
    void getJobAttributes(Call &call);
    void getPrinterAttributes(Call &call);
    void getDefault(Call &call);
    void getPrinters(Call &call);
    void releaseJob(Call &call);
    void holdJob(Call &call);
    void restartJob(Call &call);
    void validateJob(Call &call);
    bool checkDocumentFormat(Call &call, Printer &printer);
    bool showsPrivate(const std::string &user, const Job &job);
    void setHoldUntil(Job &job, ipp_attribute_t *attr);
    bool changeJobState(Call &call, Job &job, int state);
    void cancelJob(Call &call);
    void purgeJobs(Call &call);
    void setJobAttributes(Call &call);
    void addModifyPrinter(Call &call);
    void macSetJobAttributes(Call &call);
    void macMarkJob(Call &call);
    void copyPrinter(Call &call, Printer &printer);
    // Jobs arriving and subscriptions.
    void createJob(Call &call, bool withDocument);
    void sendDocument(Call &call);
    void createSubscriptions(Call &call);
    void getSubscriptions(Call &call);
    void getSubscriptionAttributes(Call &call);
    void renewSubscription(Call &call);
    void cancelSubscription(Call &call);
    void getNotifications(Call &call);
    Subscription *targetSubscription(Call &call);
    bool maySee(Call &call, const Subscription &subscription);
    // Posts an event of the job to the subscriptions that asked for it;
    // reasons, when given, stand in the event for the job's own.
    void notify(unsigned bit, const Job &job, const std::string &text,
                const char *reasons = nullptr);
    // The event cupsd posts when it sets a job's state.
    void notifyState(const Job &job, const std::string &text, const char *reasons = nullptr);

    Examined examined_;
    JobStore &store_;
    Subscriptions subscriptions_;
    const std::map<int, std::vector<JobSpec>> &marking_;
    const AdminSpec &admins_;
    bool authEnabled_;
};

} // namespace simserver

#endif
