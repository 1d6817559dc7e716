// The jobs of a Get-Jobs answer, one entry each; see job_entries.h.
#include "job_entries.h"

#include "state.h"

#include <printserver/jobs.h>
#include <terminal/display.h>

#include <cstdlib>
#include <string_view>

// Turns a Get-Jobs answer into plain structs and tells which held jobs wait for what.
// split_job_entries walks the attributes once and take_attribute files each one by the server's
// rule; the two job_waits_for functions then read those fields. Entries borrow their texts from
// the answer, so it must outlive them, while held_row_of copies what is kept longer.
static void take_attribute(job_entry *entry, ipp_attribute_t *attr);

// One entry per job group of a Get-Jobs response, in the response's order.
// The texts of the entries point into the response.
cups_array_t *split_job_entries(ipp_t *response)
{
    cups_array_t *entries = cupsArrayNew(nullptr, nullptr);
    job_entry *entry = nullptr;

    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        if (!ippGetName(attr)) {
            // A nameless attribute separates two groups; the null test keeps a leading or doubled
            // separator from adding an empty entry.
            if (entry)
                cupsArrayAdd(entries, entry);
            entry = nullptr;
            continue;
        }
        // Zeroed, so that an attribute the server leaves out reads as 0 or null.
        if (!entry)
            entry = static_cast<job_entry *>(calloc(1, sizeof(job_entry)));
        take_attribute(entry, attr);
    }
    // No separator follows the last group, so its entry is added here.
    if (entry)
        cupsArrayAdd(entries, entry);
    return entries;
}

// The array was made without a free function, so each struct is freed here; the texts belong to
// the response.
void free_job_entries(cups_array_t *entries)
{
    for (void *entry = cupsArrayFirst(entries); entry; entry = cupsArrayNext(entries))
        free(entry);
    cupsArrayDelete(entries);
}

// The server's rule decides which attribute fills which field.
static void take_attribute(job_entry *entry, ipp_attribute_t *attr)
{
    namespace ps = printserver;
    switch (ps::jobField(ippGetName(attr), ippGetValueTag(attr))) {
    case ps::JobField::Id:
        entry->id = ippGetInteger(attr, 0);
        break;
    case ps::JobField::KOctets:
        // Widened before multiplying: 3000000 gives 3072000000 bytes, more than a 32-bit int
        // holds.
        entry->size = static_cast<long long>(ippGetInteger(attr, 0)) * 1024;
        break;
    case ps::JobField::MacJobMarked:
        entry->marked = ippGetBoolean(attr, 0);
        break;
    case ps::JobField::State:
        entry->state = ippGetInteger(attr, 0);
        break;
    case ps::JobField::OriginatingUserName:
        entry->owner = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::Name:
        entry->name = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::MacJobMac:
        entry->mac_label = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::MacJobOrigin:
        entry->origin = ippGetInteger(attr, 0);
        break;
    default:
        break; // not shown in the tables
    }
}

// The server's rule gives one answer per entry, so no job waits for both.
bool job_waits_for_printing(const job_entry *entry)
{
    return printserver::heldJobWait(entry->state, entry->marked != 0, entry->mac_label) ==
           printserver::JobWait::Printing;
}

bool job_waits_for_marking(const job_entry *entry)
{
    return printserver::heldJobWait(entry->state, entry->marked != 0, entry->mac_label) ==
           printserver::JobWait::Marking;
}

held_row held_row_of(const job_entry *entry, std::size_t kept_characters)
{
    // A null text becomes an empty string, which the JSON output writes as null.
    const auto kept = [kept_characters](const char *text) {
        const std::string_view whole = text ? text : "";
        return std::string(kept_characters ? terminal::leadingCharacters(whole, kept_characters)
                                           : whole);
    };
    return {entry->id, entry->size, kept(entry->owner), kept(entry->name)};
}

held_row shown_row_of(const job_entry *entry)
{
    return held_row_of(entry, json_output ? 0 : terminal::kKeptCellCharacters);
}
