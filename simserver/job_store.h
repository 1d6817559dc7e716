// The jobs and printers the server holds, each with its attributes as an IPP
// attribute set. Jobs keep the order in which they were added (scenario
// order, then derived jobs). Not thread-safe: the caller serialises access.
#ifndef SIMSERVER_JOB_STORE_H
#define SIMSERVER_JOB_STORE_H

#include "ipp_json.h"

#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace simserver {

struct Job
{
    int id = 0;
    std::string printer;
    AttributeSet attributes; // job group
    // For a job submitted here: the order cupsd gives its attributes, by
    // name ("" for those not named); empty: the order of a scenario's job.
    std::vector<std::string> order;
};

struct Printer
{
    std::string name;
    AttributeSet attributes;     // printer group
    std::set<std::string> given; // names the scenario gave, kept as given
};

class JobStore
{
public:
    // URIs name the server as ipp://host:port. With preserveFiles, a job
    // that ends keeps its documents (cupsd's PreserveJobFiles), so that
    // it can be restarted.
    JobStore(std::string host, int port, std::time_t startTime, bool preserveFiles = false);

    // Adds a printer with the usual attributes; those in extra (may be null)
    // replace them.
    Printer &addPrinter(const std::string &name, ipp_t *extra);
    Printer *findPrinter(const std::string &name);
    const std::vector<std::unique_ptr<Printer>> &printers() const
    {
        return printers_;
    }

    // Adds a job with the given attributes (job-state among them, as the
    // scenario says) and the ones cupsd gives a job (job-id, job-uri,
    // job-uuid, time-at-creation, ...) that are not among them, in cupsd's order.
    // id 0 or an id in use: the next free number.
    Job &addJob(int id, const std::string &printer, ipp_t *given,
                std::vector<std::string> order = {});
    Job *findJob(int id);
    bool removeJob(int id);
    // Removes the jobs for which remove(job) is true; gives how many.
    template <class Predicate> std::size_t removeJobsIf(Predicate remove);
    std::list<Job> &jobs()
    {
        return jobs_;
    }
    const std::list<Job> &jobs() const
    {
        return jobs_;
    }
    // The jobs in job-number order, from the first numbered from or later.
    std::map<int, std::list<Job>::iterator>::const_iterator jobsFrom(int from) const
    {
        return index_.lower_bound(from);
    }
    std::map<int, std::list<Job>::iterator>::const_iterator jobsEnd() const
    {
        return index_.end();
    }

    // The jobs not completed as cupsd lists them: higher job-priority
    // first, then lower number. Kept until something may have changed it:
    // a job added, removed or changed in state (here), or any request but
    // a listing (the caller says so with orderMayHaveChanged).
    const std::vector<Job *> &activeJobs();
    void orderMayHaveChanged()
    {
        activeValid_ = false;
    }

    std::string serverUri() const;
    std::string jobUri(int id) const;
    std::string printerUri(const std::string &name) const;
    std::time_t startTime() const
    {
        return startTime_;
    }

    // job-state as an enum or integer; 0 when the job has none usable.
    static int jobState(const Job &job);
    // Sets job-state, job-state-reasons (the state's usual one) and what
    // cupsd records when a job ends or starts again; the job group keeps
    // cupsd's order.
    void setJobState(Job &job, int state);
    // The same with the reason given (a string that lives on, as a
    // literal); null leaves the reasons as they are.
    void setJobState(Job &job, int state, const char *reason);
    // Whether a job keeps its documents once it ended (job-preserved).
    static bool preserved(const Job &job);

private:
    std::string host_;
    int port_;
    std::time_t startTime_;
    std::vector<std::unique_ptr<Printer>> printers_;
    std::list<Job> jobs_;
    std::map<int, std::list<Job>::iterator> index_; // in job-number order
    std::vector<Job *> active_;
    bool activeValid_ = false;
    int nextId_ = 1;
    bool preserveFiles_;
};

template <class Predicate> std::size_t JobStore::removeJobsIf(Predicate remove)
{
    std::size_t removed = 0;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (remove(static_cast<const Job &>(*it))) {
            index_.erase(it->id);
            it = jobs_.erase(it);
            activeValid_ = false;
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

} // namespace simserver

#endif
