// The process-wide state of quillset and its release.
#include "state.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

const char *program_path = "quillset";
int job_id = -1;
char *printer_name = nullptr;
char *server_name = nullptr;
char *user_name = nullptr;
char *password_file = nullptr;
bool use_ssl = false;
bool list_jobs = false;
bool watch_jobs = false;
bool mark_job = false;
bool updates_attributes = false;
bool json_output = false;
int option_kinds = 0;
option_list general_options = {0, nullptr};
option_list mac_options = {0, nullptr};
cups_array_t *query_names = nullptr;
std::optional<ippclient::Connection> connection;
int password_tries = 0;

bool is_queried(const char *name)
{
    return name && cupsArrayFind(query_names, const_cast<char *>(name)) != nullptr;
}

void free_option_sets()
{
    if (general_options.options)
        cupsFreeOptions(general_options.num_options, general_options.options);
    general_options = {0, nullptr};

    if (mac_options.options)
        cupsFreeOptions(mac_options.num_options, mac_options.options);
    mac_options = {0, nullptr};
}

// What the library is handed, as libcups's own callback does it: one static
// buffer instead of heap copies that nobody frees.
char password_buffer[kPasswordBytes];

// libcups copies the password as soon as the callback returns; the copy
// here is wiped at the next call and at the end of the program.
void clear_password()
{
    // A memset could be optimised away: the memory is not read again.
    explicit_bzero(password_buffer, sizeof(password_buffer));
}

// Releases all the program holds; every way out of it passes here. The
// connection forgets its credentials before it closes.
void free_state()
{
    connection.reset();
    cupsArrayDelete(query_names);
    query_names = nullptr;
    for (char **text : {&printer_name, &password_file, &server_name, &user_name}) {
        free(*text);
        *text = nullptr;
    }
    free_option_sets();
    clear_password();
}
