// The process-wide state of quillset: filled from the command line, read by
// the actions, released on every way out of the program.
#ifndef QUILLSET_STATE_H
#define QUILLSET_STATE_H

#include <ippclient/connection.h>

#include <cups/cups.h>

#include <cstddef>
#include <optional>

// An option list as cupsParseOptions keeps it.
struct option_list
{
    int num_options;
    cups_option_t *options;
};

extern const char *program_path;
extern int job_id;
extern char *printer_name;
extern char *server_name;
extern char *user_name;
extern char *password_file;
extern bool use_ssl;
extern bool list_jobs;
extern bool watch_jobs;
extern bool mark_job;
// Whether the job's or printer's attributes are updated rather than
// printed: the later of -s and -q decides.
extern bool updates_attributes;
extern bool json_output;

// Which lists the -s arguments filled: bits of these.
enum
{
    OPTION_KIND_GENERAL = 1,
    OPTION_KIND_MAC = 2
};
extern int option_kinds;
extern option_list general_options;
extern option_list mac_options;
// The attributes -q named.
extern cups_array_t *query_names;
extern std::optional<ippclient::Connection> connection;
extern int password_tries;

// The copy of the password that libcups is handed.
constexpr std::size_t kPasswordBytes = 128;
extern char password_buffer[kPasswordBytes];

// Whether -q named the attribute.
bool is_queried(const char *name);

void free_option_sets();
void clear_password();
void free_state();

#endif
