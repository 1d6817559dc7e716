// quillset: print or set the attributes of one job or printer of the
// labelled print server, list its held jobs, and mark one job.
#ifndef QUILLSET_QUILLSET_H
#define QUILLSET_QUILLSET_H

#include <cups/cups.h>

#include <libintl.h>

#include <cstddef>
#include <deque>
#include <string>

#define _(String) gettext(String)

namespace printserver {
class JobPages;
}

// The directory the program binds its text domain to.
#ifndef QUILLSET_LOCALEDIR
#define QUILLSET_LOCALEDIR "/usr/share/locale"
#endif

// An option list as cupsParseOptions keeps it.
struct option_list
{
    int num_options;
    cups_option_t *options;
};

// Bits of option_kinds.
enum
{
    OPTION_KIND_GENERAL = 1,
    OPTION_KIND_MAC = 2
};

// Process-wide state: filled from the command line, read by the actions.
extern const char *program_path;
extern int job_id;
extern char *printer_name;
extern char *server_name;
extern char *user_name;
extern char *password_file;
extern bool use_ssl;
extern bool list_jobs;
extern bool mark_job;
extern bool set_mode;
extern bool json_output;
extern int option_kinds;
extern option_list general_options;
extern option_list mac_options;
extern cups_array_t *query_names;
extern http_t *connection;
extern int password_tries;

// The copy of the password that libcups is handed.
constexpr std::size_t kPasswordBytes = 128;
extern char password_buffer[kPasswordBytes];

void free_option_sets();
void clear_password();
void free_state();
void reset_state();

// Command line and the one action it chooses.
enum quillset_action
{
    ACTION_UPDATE_PRINTER,
    ACTION_PRINT_PRINTER,
    ACTION_UPDATE_JOB,
    ACTION_MARK_JOB,
    ACTION_LIST_JOBS,
    ACTION_PRINT_JOB
};

// parse_options gives this when the program is to go on; any other value is
// the status to end with.
constexpr int OPTIONS_CONTINUE = -1;

// Reading the command line's texts and numbers.
bool command_text_to_utf8(const char *text, std::string &utf8);
std::string bare_option_name(const char *argument);
bool parse_job_number(const char *text, int *job);

int quillset_main(int argc, char *argv[]);
int parse_options(int argc, char *argv[]);
quillset_action choose_action();
void usage(int status);

// Requests.
int do_request(ipp_op_t operation, option_list *options, ipp_t **response,
               const printserver::JobPages *page = nullptr);
int modify_printer(option_list *options);
int encode_each_option(ipp_t *request, const option_list *options, bool for_printer);

// Attributes.
char *format_attribute_values(ipp_attribute_t *attribute);
int print_attributes();
bool is_queried(const char *name);
int update_printer_attributes();
int update_job_attributes();

// Server text on the terminal.
std::string printable_text(const char *text, std::size_t length);
std::size_t character_bytes(const char *text, std::size_t length);
std::size_t text_columns(const char *text, std::size_t length);
std::size_t character_columns(const char *text, std::size_t n);

// Password.
const char *password_callback(const char *prompt);

// Listing and marking.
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

int list_held_jobs();
int send_mark_command();
int read_job_pages(void (*take)(const job_entry *entry, void *context), void *context);
held_row held_row_of(const job_entry *entry);
cups_array_t *split_job_entries(ipp_t *response);
void free_job_entries(cups_array_t *entries);
bool job_waits_for_printing(const job_entry *entry);
bool job_waits_for_marking(const job_entry *entry);
std::string format_table_line(const char *const cells[], int count, bool cut);
void print_table_header();
void print_table_row(const job_entry *entry);
void print_table_border();

// The same reads written as JSON (--json); see json_output.h.
int print_attributes_json(ipp_t *response);
void print_job_lists_json(const std::deque<held_row> &to_print,
                          const std::deque<held_row> &to_mark);
int print_marking_json();

#endif
