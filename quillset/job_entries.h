// The jobs of a Get-Jobs answer as the tables and the JSON output read
// them, and which of the held ones waits for what.
#ifndef QUILLSET_JOB_ENTRIES_H
#define QUILLSET_JOB_ENTRIES_H

#include <cups/cups.h>

#include <cstddef>
#include <string>

struct job_entry
{
    int id;
    long long size;
    int marked;
    int state;
    const char *owner;
    const char *name;
    const char *mac_label;
    int origin;
};

// A held job as its table and its JSON show it, kept after its page's
// answer is gone.
struct held_row
{
    int id;
    long long size;
    std::string owner; // empty: none
    std::string name;
};

cups_array_t *split_job_entries(ipp_t *response);
void free_job_entries(cups_array_t *entries);
bool job_waits_for_printing(const job_entry *entry);
bool job_waits_for_marking(const job_entry *entry);
// With kept_characters, the owner and name keep at most that many
// characters, for a table that shows no more; 0 keeps them whole.
held_row held_row_of(const job_entry *entry, std::size_t kept_characters);
// The row as the output shows it: as far as a table cell shows it, whole
// for JSON.
held_row shown_row_of(const job_entry *entry);

#endif
